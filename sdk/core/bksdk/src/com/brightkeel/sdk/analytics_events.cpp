/*
 * Turns loosely formed event data into rows of name and value and hands them to the analytics
 * facade. logEvent parses a comma-separated text, logEventTable walks a table, and log builds a
 * small table for a "debug" event and goes through logEventTable. Framework exceptions while the
 * rows are built are swallowed, so the event itself is still passed on; other exceptions go
 * through.
 */
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

namespace {

using lang::DStringPtr;

lang::DStringArrayPtr pair(const DStringPtr& name, const DStringPtr& value) {
    lang::DStringArrayPtr row(new lang::DStringArray(2));
    row[0] = name;
    row[1] = value;
    return row;
}

// Needs a non-null object; logEventTable tests both key and value before calling it.
DStringPtr textOf(lang::DObject* o) { return o->toString(); }

}  // namespace

void Utils::logEvent(const DStringPtr& name, const DStringPtr& text) {
    if (!name || name->length() == 0) return;
    analytics::DStringArray2dPtr pairs;
    if (text) {
        try {
            lang::DStringArrayPtr items = split(text, u',');
            // One row per item, at the item's own position: "level=3,gold" gives [level, 3] and
            // [slot2, gold]. A null text leaves the whole array null.
            pairs = new analytics::DStringArray2d(items->length());
            for (int c = 0; c < items->length(); ++c) {
                try {
                    DStringPtr item(items->elementAt(c));
                    if (item->indexOf(u'=') < 0) {
                        pairs.get()->at(c) = pair(DStringPtr(u"slot") + (c + 1), item);
                    } else {
                        lang::DStringArrayPtr kv = split(item, u'=');
                        // Caught just below, so a malformed item costs only its own row and the
                        // later items are still read. Of more than two parts, only the first two
                        // are used.
                        if (kv->length() < 2) lang::throwException(lang::DIndexOutOfBoundsException);
                        pairs.get()->at(c) = pair(DStringPtr(kv->elementAt(0)), DStringPtr(kv->elementAt(1)));
                    }
                } catch (const lang::DExceptionBase& e) {
                    if (!e.isFramework()) throw;
                }
            }
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    Analytics::logEvent(name, pairs);
}

void Utils::logEventTable(const DStringPtr& name, const qmt::util::DHashtablePtr& table) {
    if (!name || name->length() == 0) return;
    analytics::DStringArray2dPtr pairs;
    if (table && table->size() > 0) {
        pairs = new analytics::DStringArray2d(table->size());
        try {
            for (int i = 0; i < table->size(); ++i) {
                lang::DObject* key = table->keyAt(i);
                lang::DObject* value = table->valueAt(i);
                // Unlike in logEvent, the catch is outside the loop: the first null key or value
                // ends the filling, and the rows after it stay unset.
                if (!key || !value) lang::throwException(lang::DNullPointerException);
                pairs.get()->at(i) = pair(textOf(key), textOf(value));
            }
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    Analytics::logEvent(name, pairs);
}

DStringPtr Utils::getLogLevelName(int32_t level) {
    if (level == 1) return DStringPtr(u"warning");
    if (level == 2) return DStringPtr(u"error");
    // Level 0 and every other value count as "info".
    return DStringPtr(u"info");
}

void Utils::log(int32_t level, const DStringPtr& tag, const DStringPtr& message) {
    qmt::util::DHashtablePtr table(new qmt::util::DHashtable(11, 75));
    // Rows come out in the table's own index order, so the entries are to be told apart by name,
    // not by position.
    table->put(DStringPtr(u"type"), getLogLevelName(level));
    table->put(DStringPtr(u"tag"), tag ? tag : DStringPtr(u""));
    table->put(DStringPtr(u"msg"), message ? message : DStringPtr(u""));
    logEventTable(DStringPtr(u"debug"), table);
}

}  // namespace com::brightkeel::sdk
