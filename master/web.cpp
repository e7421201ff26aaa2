// HTTP with cpp-httplib. The published list is an immutable string shared
// with the requests that send it, so a request never waits for the master
// loop and a new list never waits for a slow reader.
#include "master/web.h"

#include <httplib.h>

#include <memory>
#include <mutex>
#include <thread>

#include "master/page.h"

namespace {

httplib::Server web;
std::thread webthread;
std::mutex listlock;
std::shared_ptr<const std::string> list = std::make_shared<const std::string>("{\"servers\":[],\"players\":0}");

std::shared_ptr<const std::string> currentlist()
{
    std::lock_guard<std::mutex> hold(listlock);
    return list;
}

} // namespace

uint16_t webstart(uint16_t port)
{
    web.Get("/servers.json", [](const httplib::Request&, httplib::Response& res) {
        std::shared_ptr<const std::string> text = currentlist();
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Cache-Control", "max-age=1");
        res.set_content_provider(text->size(), "application/json",
                                 [text](size_t offset, size_t length, httplib::DataSink& sink) {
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
    auto text = std::make_shared<const std::string>(std::move(json));
    std::lock_guard<std::mutex> hold(listlock);
    list = std::move(text);
}

void webstop()
{
    web.stop();
    if (webthread.joinable())
        webthread.join();
}
