// Resource text files: objects written as a class name, an optional name and a braced list of
// attributes, each made by the class factory and handed its attributes through its parse
// hooks. What an object becomes is its ParseClose's affair (a cube map builds its texture into
// the group and deletes itself, a technique adds itself to the group).
#include <cstdio>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "engine/core/util/text_parser.h"

namespace zu {

namespace {

void Report(const CZuTextParser& parser, const char* what, const char* token) {
    k7qDebugErrorPrintf("Resource text %s line %d: %s '%s'", parser.path ? parser.path : "?", parser.Line(), what,
                        token);
}

// The attributes up to the closing brace; false when the text ends first.
bool ReadBody(CZuTextParser& parser, CZuManaged* object) {
    char attribute[256];
    for (;;) {
        parser.ReadString(attribute, sizeof attribute);
        if (!attribute[0]) return false;
        if (std::strcmp(attribute, "}") == 0) return true;
        if (object->ParseAttribute(&parser, attribute)) continue;
        // An attribute nobody knows takes its value (or braced block) with it.
        Report(parser, "attribute not known", attribute);
        char skipped[1024];
        parser.ReadBlock(skipped, sizeof skipped);
    }
}

// One object from its class name on; false when the text cannot go on.
bool ReadObject(CZuTextParser& parser, const char* className) {
    CZuManaged* object = ZuClassFactoryCreateByName(className);
    if (!object) {
        Report(parser, "no class", className);
        return false;
    }
    char token[256];
    parser.ReadString(token, sizeof token);
    if (token[0] && std::strcmp(token, "{") != 0) {
        object->SetName(token);
        parser.ReadString(token, sizeof token);
    }
    if (std::strcmp(token, "{") != 0) {
        Report(parser, "no '{' after", className);
        delete object;
        return false;
    }
    parser.PushObject(object);
    object->ParseOpen(&parser);
    const bool closed = ReadBody(parser, object);
    if (!closed) Report(parser, "the text ends inside", className);
    // Still the top object here, so that its ParseClose sees the group it sits in.
    object->ParseClose(&parser);
    parser.PopObject();
    return closed;
}

}  // namespace

bool CZuResManager::LoadText(const char* path, CZuResGroup* group) {
    if (!group) group = current;
    char found[kFoundPathSize];
    if (!group || !path || !ZuFileSearch(path, "r", found)) return false;
    const int32_t file = api::k7qFileOpen(found, "r");
    if (file <= 0) return false;
    CZuResGroup* before = current;
    current = group;
    CZuTextParser parser;
    parser.path = found;  // faces and sources named in the text are found beside it
    parser.PushFile(file);
    parser.PushObject(group);
    bool ok = true;
    char className[256];
    for (parser.ReadString(className, sizeof className); className[0] && ok;
         parser.ReadString(className, sizeof className))
        ok = ReadObject(parser, className);
    parser.PopObject();
    parser.PopSource();
    api::k7qFileClose(file);
    current = before;
    return ok;
}

}  // namespace zu
