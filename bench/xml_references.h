// The references of the XML benchmarks: TinyXML's parse of a text, and pugixml's parse of it
// with a walk over every node and attribute, as the project's own loaders do.
#pragma once

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <string>

namespace bench {

inline void TinyXmlParseText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.FirstChildElement());
    }
}

inline size_t PugixmlWalk(const pugi::xml_node& node) {
    size_t n = 1;
    for (const pugi::xml_attribute& a : node.attributes()) n += a.value()[0] != 0;
    for (const pugi::xml_node& child : node.children()) n += PugixmlWalk(child);
    return n;
}

inline void PugixmlParseAndWalkText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(PugixmlWalk(document));
    }
}

}  // namespace bench
