#pragma once
// The build and source folders of this build, found when the program runs, never compiled in:
// a clone in another folder then compiles every test to the same object and hits the compiler
// cache. Test and benchmark programs live below the build folder, which holds CMakeCache.txt;
// the cache names the source folder.
namespace k7q_test {

const char* BuildDir();
const char* SourceDir();
// BuildDir() or SourceDir() joined with a relative path, kept for the program's life.
const char* BuildPath(const char* relative);
const char* SourcePath(const char* relative);

}  // namespace k7q_test
