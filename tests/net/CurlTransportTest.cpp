#include "platform/net/CurlTransport.h"

#include "platform/base/AsioQueues.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/HttpServer.h"
#include "tests/fakes/TemporaryFolder.h"

#include <dlfcn.h>
#include <doctest/doctest.h>
#include <netdb.h>

#include <array>
#include <atomic>
#include <future>

using namespace skyflare;
using namespace std::chrono_literals;

namespace {

// Looking up a name that ends in "hanging.invalid" does not come back while `hangs`.
std::atomic<bool> hangs = true;
std::atomic<int> lookups = 0;

struct NetFixture {
    AsioQueues queues;
    std::shared_ptr<SerialQueue> queue = queues.makeSerialQueue("answers");
    std::optional<CurlTransport> transport{std::in_place};

    /// Under way; the future is broken when the completion is dropped.
    struct Asked {
        std::future<Result<HttpResponse>> answer;
        std::unique_ptr<HttpTask> task;
    };

    Asked send(HttpRequest request)
    {
        auto promise = std::make_shared<std::promise<Result<HttpResponse>>>();
        auto answer = promise->get_future();
        auto task = transport->send(std::move(request), *queue,
                                    [promise = std::move(promise), this](const Result<HttpResponse> &result) {
                                        CHECK(queue->isCurrent());
                                        promise->set_value(result);
                                    });
        return {std::move(answer), std::move(task)};
    }

    /// Why there was no answer.
    std::string failure(HttpRequest request) { return outcome(send(std::move(request)).answer.get()); }
    std::string failure(const std::string &url) { return failure({.url = url, .timeLimit = 60s}); }

    static std::string outcome(const Result<HttpResponse> &answer)
    {
        static constexpr std::array names{"",           "InvalidRequest", "Unreachable",
                                          "Untrusted",  "TimedOut",       "TooLarge",
                                          "Redirected", "BrokenAnswer",   "Cancelled"};
        if (answer)
            return "status " + std::to_string(answer->status);
        CHECK(answer.error().domain == "http");
        CHECK(!answer.error().message.empty());
        return names.at(static_cast<std::size_t>(answer.error().code));
    }
};

const HttpServer::Handler sayNothing = [](auto &) {
    return HttpServer::Answer{"", HttpServer::Then::StayOpen};
};
const HttpServer::Handler sayYes = [](auto &) { return HttpServer::answer(200, ""); };

std::size_t openFiles()
{
    const std::filesystem::directory_iterator files("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(files), end(files)));
}

} // namespace

// Stands before libc's in the whole program, so for libcurl too.
extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char *name, const char *service,
                                                                  const addrinfo *hints, addrinfo **result)
{
    if (name && std::string_view(name).ends_with("hanging.invalid")) {
        ++lookups;
        lookups.notify_all();
        hangs.wait(true);
        return EAI_AGAIN;
    }
    static const auto system = reinterpret_cast<decltype(&getaddrinfo)>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return system(name, service, hints, result);
}

TEST_CASE_FIXTURE(NetFixture, "a request arrives as it was put, and so does its answer; nothing stays open")
{
    HttpServer server([](const HttpServer::Request &) {
        return HttpServer::answer(404, std::string("a\0b", 3), "ETag: \"7\"\r\nX-Empty:\r\n");
    });
    const std::size_t served = openFiles();
    const auto answer = send({.method = HttpRequest::Method::Post,
                              .url = server.url("/a?x=1"),
                              .headers = {{"Content-Type", "application/x-protobuf"}, {"X-Nothing", ""}},
                              .body = {0, 'g', 'z', 0xff},
                              .timeLimit = 60s})
                            .answer.get();
    REQUIRE(answer);
    CHECK(answer->status == 404);
    CHECK(answer->body == Bytes{'a', 0, 'b'});
    CHECK(answer->header("etag") == "\"7\"");
    CHECK(answer->header("x-empty") == "");
    CHECK(!answer->header("X-Other"));

    auto request = server.requests().at(0);
    CHECK(request.method == "POST");
    CHECK(request.path == "/a?x=1");
    CHECK(request.body == std::string_view("\0gz\xff", 4));
    CHECK(request.headers["content-type"] == "application/x-protobuf");
    CHECK(request.headers.contains("x-nothing"));
    CHECK(!request.headers.contains("expect"));
    REQUIRE(server.waitForHangUps(1));
    transport.reset();
    CHECK(openFiles() == served);
}

TEST_CASE_FIXTURE(NetFixture, "what must not be asked is not asked")
{
    HttpServer server(sayYes);
    const std::string port = std::to_string(server.port());
    for (const std::string &url : std::initializer_list<std::string>{
             "", "/only/a/path", "http://example.invalid:" + port + "/", "http://127.0.0.1.example.invalid/",
             "http://localhost.example.invalid/", "http://0.0.0.0:" + port + "/",
             "ftp://127.0.0.1:" + port + "/", "file:///etc/passwd",
             "http://user:secret@127.0.0.1:" + port + "/", "http://[::2]/", server.url("/a b"),
             server.url(std::string("/a\0b", 4))}) {
        CAPTURE(url);
        CHECK(failure(url) == "InvalidRequest");
    }
    for (const HttpHeader &header : std::initializer_list<HttpHeader>{
             {"X-A", "1\r\nX-B: 2"}, {"X-A\r\nX-B", "2"}, {"X-A", std::string("\0", 1)}, {"", "1"}})
        CHECK(failure({.url = server.url(), .headers = {header}}) == "InvalidRequest");
    CHECK(server.requests().empty());

    CHECK(failure("http://localhost:" + port) == "status 200"); // this machine itself, however it is called
    CHECK(failure("http://127.1:" + port) == "status 200");
}

TEST_CASE_FIXTURE(NetFixture, "a server that misbehaves is an error, each of its own kind")
{
    using Then = HttpServer::Then;
    struct Row {
        std::string expected;
        HttpServer::Answer answer;
        std::chrono::milliseconds timeLimit = 60s;
    };
    const std::string head = "HTTP/1.1 200 OK\r\n";
    const std::vector<Row> rows{
        {"TimedOut", {"", Then::StayOpen}, 200ms},
        {"TimedOut", {head + "Content-Length: 9\r\n\r\nhal", Then::StayOpen}, 200ms},
        {"TimedOut", {head + "\r\n", Then::StayOpen, " ", 20ms}, 200ms},
        {"BrokenAnswer", {head + "Content-Length: 9\r\n\r\nhal"}},
        {"BrokenAnswer", {""}},
        {"BrokenAnswer", {"\x01\x02 what?\r\n\r\n"}},
        {"TooLarge", {head + "\r\n", Then::StayOpen, std::string(65536, 'x')}},
        {"TooLarge", {head, Then::StayOpen, "X-More: and more\r\n"}},
        {"status 200", HttpServer::answer(200, std::string(65536, 'x'))},
        {"TooLarge", HttpServer::answer(200, std::string(65537, 'x'))},
    };
    HttpServer server(
        [&](const auto &request) { return rows.at(std::stoul(request.path.substr(1))).answer; });
    for (std::size_t number = 0; number < rows.size(); ++number) {
        CAPTURE(number);
        const std::string url = server.url("/" + std::to_string(number));
        CHECK(failure({.url = url, .timeLimit = rows[number].timeLimit}) == rows[number].expected);
    }
    const HttpServer refusing(sayYes, HttpServer::Begins::Refusing);
    CHECK(failure(refusing.url()) == "Unreachable");
}

TEST_CASE_FIXTURE(NetFixture, "a redirect is followed a few times, and to nowhere that may not be asked")
{
    // "/3" leads to "/2", and so on to "/0", which is there; "/to:ADDRESS" to that address.
    HttpServer server([](const HttpServer::Request &request) {
        if (request.path == "/0")
            return HttpServer::answer(200, "there");
        const std::string place = request.path.starts_with("/to:")
                                      ? request.path.substr(4)
                                      : "/" + std::to_string(std::stoi(request.path.substr(1)) - 1);
        return HttpServer::answer(302, std::string(70'000, 'x'), "Location: " + place + "\r\n");
    });
    const auto answer = send({.url = server.url("/3"), .timeLimit = 60s}).answer.get();
    REQUIRE(answer);
    CHECK(std::string(answer->body.begin(), answer->body.end()) == "there");
    CHECK(!answer->header("Location"));

    CHECK(failure(server.url("/4")) == "Redirected");
    CHECK(failure(server.url("/to:https://127.0.0.1/")) == "Redirected");
    CHECK(failure(server.url("/to:file:///etc/passwd")) == "Redirected");
    // This machine once more, but not by an address that cannot be anything else.
    CHECK(failure(server.url("/to:http://0.0.0.0:" + std::to_string(server.port()) + "/0")) == "Unreachable");
    // As a Get its body would be lost, and the answer would look like a success.
    CHECK(failure({.method = HttpRequest::Method::Post,
                   .url = server.url("/3"),
                   .maximumAnswerBytes = 100'000,
                   .timeLimit = 60s}) == "status 302");
}

TEST_CASE_FIXTURE(NetFixture, "a request that is let go of is never answered")
{
    HttpServer server(sayNothing);
    Asked asked = send({.url = server.url(), .timeLimit = 600s});
    REQUIRE(server.waitForRequests(1));
    asked.task.reset();
    CHECK_THROWS_AS(static_cast<void>(asked.answer.get()),
                    std::future_error); // what the completion held is gone already
    CHECK(server.waitForHangUps(1));

    // Also when its answer waits in the queue.
    HttpServer prompt(sayYes);
    bool answered = false;
    REQUIRE(queue->sync([&] {
        auto task = transport->send({.url = prompt.url()}, *queue, [&](const auto &) { answered = true; });
        CHECK(prompt.waitForHangUps(1));
        transport.reset(); // by now the answer has been handed over
    }));
    REQUIRE(queue->sync([] {}));
    CHECK(!answered);
}

TEST_CASE_FIXTURE(NetFixture, "the end waits for no server and no name server, and answers everyone")
{
    HttpServer server(sayNothing);
    Asked unanswered = send({.url = server.url(), .timeLimit = 600s});
    Asked unresolved = send({.url = "https://hanging.invalid/", .timeLimit = 600s});
    Asked timedOut = send({.url = "https://hanging.invalid/", .timeLimit = 100ms});
    REQUIRE(server.waitForRequests(1));
    CHECK(outcome(timedOut.answer.get()) == "TimedOut");
    lookups.wait(0); // at least one of the two hangs: the other may have no time left to look
    transport.reset();
    CHECK(outcome(unanswered.answer.get()) == "Cancelled");
    CHECK(outcome(unresolved.answer.get()) == "Cancelled");
    hangs = false;
    hangs.notify_all();
}

TEST_CASE_FIXTURE(NetFixture, "a server over TLS must be who it says it is, for somebody whom we trust")
{
    const TemporaryFolder folder;
    const std::string certificate = (folder / "certificate.pem").string();
    const std::string key = (folder / "key.pem").string();
    REQUIRE(runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", "-keyout", key, "-out",
                        certificate}) == 0);
    ChildProcess server(
        {"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-cert", certificate, "-key", key});
    std::optional<std::string> line = server.readLine();
    while (line && !line->starts_with("ACCEPT "))
        line = server.readLine();
    REQUIRE(line);
    const std::string port = line->substr(line->rfind(':') + 1);

    CHECK(failure("https://localhost:" + port + "/") == "Untrusted");
    transport.emplace(certificate);
    CHECK(failure("https://localhost:" + port + "/") == "status 200");
    CHECK(failure("https://127.0.0.1:" + port + "/") == "Untrusted"); // not its name
}
