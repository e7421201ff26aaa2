// HTTP with cpp-httplib. The published list is an immutable string shared
// with the requests that send it, so a request never waits for the master
// loop and a new list never waits for a slow reader.
#include "master/web.h"

#include <httplib.h>
#include <zlib.h>

#include <memory>
#include <mutex>
#include <thread>

#include "master/page.h"

namespace {

httplib::Server web;
std::thread webthread;
// The list as published, and gzipped once for every reader that takes it so
// (a browser does: a tenth of the bytes).
struct PublishedList {
    std::string json;
    std::string gzip; // empty when it could not be compressed
};
std::mutex listlock;
std::shared_ptr<const PublishedList> list = std::make_shared<const PublishedList>(PublishedList{"{\"servers\":[],\"players\":0}", ""});

std::shared_ptr<const PublishedList> currentlist()
{
    std::lock_guard<std::mutex> hold(listlock);
    return list;
}

std::string gzipped(const std::string& text)
{
    z_stream z{};
    // 15 + 16: a gzip wrapper; level 1, as the list is compressed on the
    // master loop's thread once a second.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return "";
    std::string out(deflateBound(&z, uLong(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : "";
}

bool takesgzip(const httplib::Request& req)
{
    return req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
}

} // namespace

uint16_t webstart(uint16_t port)
{
    web.Get("/servers.json", [](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<const PublishedList> published = currentlist();
        bool gzip = !published->gzip.empty() && takesgzip(req);
        const std::string* text = gzip ? &published->gzip : &published->json;
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Cache-Control", "max-age=1");
        res.set_header("Vary", "Accept-Encoding");
        if (gzip)
            res.set_header("Content-Encoding", "gzip");
        res.set_content_provider(text->size(), "application/json",
                                 [published, text](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(text->data() + offset, length);
                                 });
    });
    web.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(reinterpret_cast<const char*>(MASTER_PAGE), MASTER_PAGE_SIZE, "text/html; charset=utf-8");
    });
    // A list reader polls: keep its connection for many requests, and send
    // the headers and the list without waiting for the reader's ACK.
    web.set_keep_alive_max_count(100000);
    web.set_tcp_nodelay(true);
    int bound = port ? (web.bind_to_port("0.0.0.0", port) ? port : -1) : web.bind_to_any_port("0.0.0.0");
    if (bound <= 0)
        return 0;
    webthread = std::thread([] { web.listen_after_bind(); });
    return uint16_t(bound);
}

void webpublish(std::string json)
{
    std::string gzip = gzipped(json);
    auto published = std::make_shared<const PublishedList>(PublishedList{std::move(json), std::move(gzip)});
    std::lock_guard<std::mutex> hold(listlock);
    list = std::move(published);
}

void webstop()
{
    web.stop();
    if (webthread.joinable())
        webthread.join();
}
