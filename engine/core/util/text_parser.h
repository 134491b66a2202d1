// The tokenizer behind the engine's text files: a stack of sources (files or memory texts)
// and a stack of the objects being parsed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/objects/zu_array.h"

namespace zu {

class CZuManaged;

class CZuTextParser {
public:
    enum ArrayKind { kInt8 = 0, kUInt8 = 1, kInt16 = 2, kUInt16 = 3, kInt32 = 4, kUInt32 = 5 };

    // The file stays the caller's; a memory text must outlive its source.
    void PushFile(int32_t file);
    void PushMemory(const char* text);
    void PopSource();
    bool HasSource() const { return sources_.Size() != 0; }
    int32_t Line() const;
    int32_t Column() const;

    char ReadChar();
    void ReadString(char* buffer, size_t size);
    void ReadBlock(char* buffer, size_t size);
    bool ReadInt(int32_t* out);
    void PeekString(char* buffer, size_t size);
    // Answers the number of items stored; out needs room for every item of the list.
    int ReadIntArray(void* out, ArrayKind kind);
    int ReadFloatArray(float* out);
    static bool FindTextInList(const char* text, const char* const* list, int32_t* index);

    void PushObject(CZuManaged* object) { objects_.PushBack(object); }
    void PopObject() {
        if (objects_.Size()) objects_.SetSize(objects_.Size() - 1);
    }
    // 0 the top, -1 its parent, ...
    CZuManaged* ObjectAtLevel(int32_t n) const;

    char token[256] = {};
    // The file being parsed, for objects that find their own files beside it; may be null.
    const char* path = nullptr;

private:
    struct Source {
        int32_t file;
        const char* start;
        const char* position;
        int32_t line;
        int32_t column;
    };
    // The token core shared by ReadString and ReadBlock.
    void ReadToken(char* buffer, size_t size, bool blocks);
    void ReadList(char items[][40], int* count, int max);

    CZuArray<Source> sources_;
    CZuArray<CZuManaged*> objects_;
};

}  // namespace zu
