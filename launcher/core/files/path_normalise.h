// Normalising and checking the application's portable paths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

// Room for any checked path: 255 characters of a raw:// path and the terminator.
constexpr size_t kPathBufferSize = 256;
// Paths other than raw:// ones must stay below this many characters.
constexpr size_t kPathLimit = 128;

// In place: "\" to "/", A-Z folded unless keepCase, the drive name kept, "." steps and
// repeated slashes dropped, "name/.." pairs removed (leading ".." and "X:" stay), trailing
// blanks and slashes cut; an empty result without drive name becomes "/" or ".".
void PathNormalise(char* path, bool keepCase);

// Validates an incoming path into out (kPathBufferSize bytes): null and over-long paths
// are refused with the error recorded on device; raw:// paths stay as given, others are
// normalised and lose their leading slashes. False on failure.
bool PathCheck(const char* path, char* out, int32_t device);

// The case flag of FileUseCase: non-zero keeps the case of paths.
bool PathKeepCase();
void PathSetKeepCase(bool keep);

}  // namespace k7q
