// Texts from the game's data used as printf formats. A data text is outside input: it is used
// as a format only when its conversions are exactly the ones of the values the caller gives
// ("%%" aside); any other text is shown as it stands, and a trace names its key.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "game/shell/text/localize.h"

namespace wymr {

// Value kinds, one letter per value: 'i' an int (d i u x X o c), 'f' a double (f F e E g G
// a A), 's' a text (s). Flags, a width and a precision of up to three digits each are
// allowed where the C library defines them for the conversion; '*', '$', length modifiers
// and every other conversion (among them "%n" and "%p") are not, nor a '%' that ends the
// text.
bool formatConversionsAre(const char* format, std::string_view kinds);

namespace format_detail {

template <typename T>
constexpr char kindOf() {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        static_assert(!std::is_same_v<D, bool>, "pass a bool as an int");
        return 0;
    } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
        static_assert(sizeof(D) <= sizeof(int), "a formatted integer goes as an int");
        return 'i';
    } else if constexpr (std::is_floating_point_v<D>) {
        return 'f';
    } else {
        static_assert(std::is_convertible_v<const D&, std::string_view>, "a formatted value is a number or a text");
        return 's';
    }
}

// A text value is copied before the key is looked up: it may be an earlier answer of the
// shared look-up buffer, which the look-up overwrites.
template <typename T>
auto hold(const T& value) {
    if constexpr (kindOf<T>() == 'i') return int(value);
    else if constexpr (kindOf<T>() == 'f') return double(value);
    else if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) return std::string(value ? value : "");
    else return std::string(std::string_view(value));
}

inline int pass(int v) { return v; }
inline double pass(double v) { return v; }
inline const char* pass(const std::string& v) { return v.c_str(); }

// The formatting itself, after the check; not for unchecked formats.
std::string formatChecked(const char* format, ...);
// The shown-as-it-stands and missing-key answers, with their traces.
std::string refuseFormat(const char* key, const char* text);

}  // namespace format_detail

// text is the key's text, null when the data lacks the key (then the answer is empty).
template <typename... A>
std::string formatText(const char* key, const char* text, const A&... values) {
    static constexpr char kKinds[] = {format_detail::kindOf<A>()..., '\0'};
    if (!text || !formatConversionsAre(text, kKinds)) return format_detail::refuseFormat(key, text);
    auto held = std::make_tuple(format_detail::hold(values)...);
    return std::apply([text](const auto&... v) { return format_detail::formatChecked(text, format_detail::pass(v)...); },
                      held);
}

// The localised text of key (localizeString) filled with the values.
template <typename... A>
std::string formatLocalized(const char* key, const A&... values) {
    auto held = std::make_tuple(format_detail::hold(values)...);
    return std::apply([key](const auto&... v) { return formatText(key, localizeString(key), v...); }, held);
}

}  // namespace wymr
