// The main of a test module: framework HTTP requests from inside the game module to the
// loopback server that the test started, through the module's C library sockets and the
// launcher's socket device. One queue runs them in adding order while this main steps the
// task scheduler once per frame; each outcome goes to the debug output. With the setting
// "requests" ("b /path" buffered or "s /path" streamed, separated by commas) only those run.
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "framework/ostrel/src/common/net/inet_address.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "tests/support/framework_end.h"

namespace {

using namespace qmt;
using lang::DString;
using lang::DStringPtr;
using microedition::io::DAsyncHttpBufferedRequest;
using microedition::io::DAsyncHttpRequest;

std::string Setting(const char* key) {
    char text[1024] = "";
    if (zu::api::k7qConfigGetString("HttpTest", key, text) != 0) return "";
    return text;
}

DStringPtr Text(const std::string& s) { return DStringPtr(new DString(s.c_str())); }

// Receives every outcome; the label travels as the user data.
class Results final : public lang::DObject {
public:
    void body(const lang::DbyteArrayPtr& b, const lang::DObjectPtr& label) {
        std::string text = b ? std::string(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->length()))
                             : "(null)";
        if (text.size() > 64) {
            uint32_t whole = 0;
            for (unsigned char c : text) whole = whole * 31 + c;
            text = std::to_string(text.size()) + " bytes, sum " + std::to_string(whole);
        }
        zu::printf("result %s: %s\n", Name(label).c_str(), text.c_str());
        ++done;
    }
    void stream(const io::DDataInputStreamPtr& in, int32_t status, const lang::DObjectPtr& label) {
        char chunk[512];
        while (in && in->available() > 0) {
            const int32_t n = in->read(chunk, sizeof chunk);
            if (n <= 0) break;
            for (int32_t i = 0; i < n; ++i) sum = sum * 31 + static_cast<unsigned char>(chunk[i]);
            streamed += n;
            if (status == 1) ++bytesCalls;
        }
        if (status == 1) return;
        zu::printf("result %s: status %d, %ld bytes, sum %u, %s\n", Name(label).c_str(), status,
                   static_cast<long>(streamed), sum, bytesCalls > 1 ? "several frames" : "one frame");
        streamed = 0;
        bytesCalls = 0;
        sum = 0;
        ++done;
    }
    void resolved(const net::DInetAddressPtr& address, bool cancelled) {
        zu::printf("lookup: %s%s\n", cancelled ? "cancelled " : "",
                   address ? Name(lang::DObjectPtr(address->getHostAddress().raw())).c_str() : "none");
        ++lookups;
    }

    static std::string Name(const lang::DObjectPtr& label) {
        std::string r;
        auto* s = static_cast<DString*>(label.raw());
        for (int i = 0; s && i < s->length(); ++i) r.push_back(static_cast<char>(s->charAt(i)));
        return r;
    }

    int done = 0;
    int lookups = 0;
    int64_t streamed = 0;
    int bytesCalls = 0;
    uint32_t sum = 0;
};

}  // namespace

// Steps the scheduler until every request has answered (or 20 s have passed), then a little
// longer, in which nothing more may arrive.
void RunQueue(const Results& results, int expected, const net::DResolveAdressRequestStatusPtr& lookup) {
    const int64_t deadline = zu::api::k7qTimerGetMs() + 20000;
    while ((results.done < expected || (lookup && lookup->isPending())) && zu::api::k7qTimerGetMs() < deadline) {
        util::DTaskScheduler::getInstance()->run();
        zu::api::k7qDeviceYield(5);
    }
    for (int i = 0; i < 20; ++i) {
        util::DTaskScheduler::getInstance()->run();
        zu::api::k7qDeviceYield(5);
    }
}

// The requests the setting lists, in order; the number of them.
int AddListed(std::string list, const std::string& port, util::AsyncRequestQueue* queue, Results* results) {
    int added = 0;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string entry = list.substr(0, comma);
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
        while (!entry.empty() && entry[0] == ' ') entry.erase(0, 1);
        if (entry.size() < 3) continue;
        const std::string path = entry.substr(2);
        const DStringPtr url = Text("http://127.0.0.1:" + port + path);
        if (entry[0] == 's')
            queue->add(new DAsyncHttpRequest(url, DAsyncHttpRequest::Callback::bind<&Results::stream>(results),
                                             Text(path), nullptr));
        else
            queue->add(new DAsyncHttpBufferedRequest(url, DAsyncHttpBufferedRequest::Callback::bind<&Results::body>(results),
                                                     Text(path), nullptr));
        ++added;
    }
    return added;
}

int main(int, char**) {
    qmt::test::FrameworkEnd end;
    const std::string port = Setting("port");
    const std::string refused = Setting("refusedPort");
    lang::DPtr<Results> results(new Results);
    util::AsyncRequestQueuePtr queue(new util::AsyncRequestQueue);
    if (const std::string listed = Setting("requests"); !listed.empty()) {
        const int expected = AddListed(listed, port, queue.raw(), results.raw());
        RunQueue(*results, expected, nullptr);
        zu::printf("http client: %d of %d done, queue %s\n", results->done, expected,
                   queue->isEmpty() ? "empty" : "busy");
        return results->done == expected ? 0 : 1;
    }
    const auto body = DAsyncHttpBufferedRequest::Callback::bind<&Results::body>(results.raw());
    int expected = 0;
    auto get = [&](const std::string& host, const std::string& path, const std::string& p) {
        queue->add(new DAsyncHttpBufferedRequest(Text("http://" + host + ":" + p + path), body, Text(path), nullptr));
        ++expected;
    };
    get("127.0.0.1", "/plain", port);
    get("localhost", "/chunked", port);  // a name: looked up first
    get("127.0.0.1", "/slow", port);
    get("127.0.0.1", "/big-header", port);
    get("127.0.0.1", "/malformed", port);
    get("127.0.0.1", "/missing", port);
    get("127.0.0.1", "/refused", refused);

    // A POST on a connection prepared by hand.
    microedition::io::DConnectionPtr opened =
        microedition::io::DConnection::open(Text("http://127.0.0.1:" + port + "/echo"), 1, true);
    microedition::io::DHttpConnectionPtr post(static_cast<microedition::io::DHttpConnection*>(opened.raw()));
    post->setRequestMethod(microedition::io::DHttpConnection::POST());
    post->setRequestProperty(Text("Content-Length"), Text("9"));
    post->openOutputStream()->write(lang::DbyteArrayPtr(new lang::DbyteArray(9, reinterpret_cast<const signed char*>("name=Orm&"))));
    queue->add(new DAsyncHttpBufferedRequest(nullptr, body, Text("/echo"), post));
    ++expected;

    queue->add(new DAsyncHttpRequest(Text("http://127.0.0.1:" + port + "/stream"),
                                     DAsyncHttpRequest::Callback::bind<&Results::stream>(results.raw()),
                                     Text("/stream"), nullptr));
    ++expected;

    // Two lookups at once: the second waits for the first and is cancelled while it waits.
    const auto resolved = net::ResolvedDelegate::bind<&Results::resolved>(results.raw());
    net::DResolveAdressRequestStatusPtr first = net::DInetAddress::getByNameAsync(Text("localhost"), resolved);
    net::DResolveAdressRequestStatusPtr second = net::DInetAddress::getByNameAsync(Text("localhost"), resolved);
    second->cancel();

    RunQueue(*results, expected, first);
    zu::printf("http client: %d of %d done, %d lookups, queue %s\n", results->done, expected, results->lookups,
               queue->isEmpty() ? "empty" : "busy");
    return results->done == expected ? 0 : 1;
}
