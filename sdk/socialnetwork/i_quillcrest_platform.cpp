/*
 * Stores the pairs that trail a reply, guarding the read, the close and each pair separately.
 */
#include "sdk/socialnetwork/i_quillcrest_platform.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;

int32_t IQuillcrestPlatform::applyReplyTail(const qmt::io::DDataInputStreamPtr& reply,
                                            const socialnetwork::PropertiesManagerPtr& properties) {
    if (!reply) return 0;
    // Each step on its own: a framework fault in one leaves the others.
    const auto tolerated = [](auto&& step) {
        try {
            step();
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    };
    DStringPtr text;
    tolerated([&] { text = reply->readUTF(); });
    // Closing comes before the checks below, so the stream is closed even when the read failed or
    // there are no properties.
    tolerated([&] { reply->close(); });
    if (!text || !properties) return 0;
    int32_t stored = 0;
    const lang::DStringArrayPtr entries = Utils::split(text, u';');
    for (int i = 0; i < entries->length(); ++i) {
        tolerated([&] {
            const lang::DStringArrayPtr pair = Utils::split(DStringPtr(entries->elementAt(i)), u':');
            // Only entries of exactly two parts count: "a:1;b;c:2:3;d:4" stores a and d and
            // returns 2.
            if (pair->length() != 2) return;
            properties->setString(DStringPtr(pair->elementAt(0)), DStringPtr(pair->elementAt(1)));
            // Counted after setString, so a pair that faults is left out. Nothing calls save()
            // here.
            ++stored;
        });
    }
    return stored;
}

}  // namespace com::brightkeel::sdk::quillcrest
