/*
 * Serves canned HTTP answers to clients on the loopback interface. The constructor opens a
 * listening socket on a free port and starts the serving thread; the destructor stops that thread
 * and joins it. The thread handles one connection at a time: it reads the request head, looks up
 * the path in FAnswers, waits out any delay, then sends the answer and closes the socket. The test
 * thread and the server thread share only FStop, FRequests and the FAnswers table.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for the update check's tests: a table of
// paths with their status, headers and body, served from a thread of its own
// until the server is destroyed.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace lentiva::test {

class THttpTestServer {
public:
  // The answer for one path. A path with no entry gets 404 with the body "not found".
  struct TAnswer {
    int Status = 200;
    std::string Body;
    std::string Location; // for redirects
    int DelayMs = 0;      // the answer comes this late (the server serves no one else meanwhile)
  };

  // The zero-filled address leaves the port at 0, so the kernel picks a free one and getsockname
  // reads it back. The thread starts last, after FListen and FPort are set.
  THttpTestServer() {
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(FListen, 16);
    socklen_t size = sizeof address;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  // The serving loop polls in 50 ms steps and the delay waits in 10 ms steps, and both check
  // FStop. The join therefore returns soon, even while an answer is being delayed. The socket is
  // closed only after the thread has ended.
  ~THttpTestServer() {
    FStop = true;
    FThread.join();
    close(FListen);
  }

  // Set up the answers before the first request.
  void Answer(const std::string& Path, TAnswer A) { FAnswers[Path] = std::move(A); }
  // Has no trailing slash, so callers append a path that starts with "/".
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(FPort); }
  // Counts accepted connections, not well-formed requests.
  int Requests() const { return FRequests; }

private:
  void Serve() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      // The 50 ms timeout lets the loop see FStop even when no client connects.
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept(FListen, nullptr, nullptr);
      if (fd < 0) continue;
      // Counted before the answer is sent, so a test can see that a request arrived while its
      // delayed answer is still pending.
      ++FRequests;
      Handle(fd);
      close(fd);
    }
  }

  // Reads only up to the blank line that ends the head, or 16 KB at most, and waits up to 5 s for
  // each chunk. Any request body is never read.
  void Handle(int Fd) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return;
      const ssize_t n = recv(Fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, size_t(n));
    }
    // The path is the text between the first two spaces: "GET /Lentiva/version.txt HTTP/1.0" gives
    // "/Lentiva/version.txt". A query string stays part of the path.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    const auto it = FAnswers.find(path);
    const TAnswer answer = it == FAnswers.end() ? TAnswer{404, "not found", "", 0} : it->second;
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.DelayMs);
    // When stopped early, the wait ends but the reply is still sent.
    while (!FStop && std::chrono::steady_clock::now() < due)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The reason phrase is a fixed "X". With HTTP/1.0 and Content-Length, the client knows the
    // body's size, and the connection closes afterwards.
    std::string reply = "HTTP/1.0 " + std::to_string(answer.Status) + " X\r\n";
    if (!answer.Location.empty()) reply += "Location: " + answer.Location + "\r\n";
    reply += "Content-Length: " + std::to_string(answer.Body.size()) + "\r\n\r\n" + answer.Body;
    // Loops because send may write only part of the reply. MSG_NOSIGNAL keeps a client that has
    // closed from raising SIGPIPE.
    for (size_t done = 0; done < reply.size();) {
      const ssize_t n = send(Fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  int FListen = -1;
  int FPort = 0;
  // Written by the destructor on the test thread and read by the serving thread.
  std::atomic<bool> FStop{false};
  std::atomic<int> FRequests{0};
  // Read by the serving thread without a lock.
  std::map<std::string, TAnswer> FAnswers;
  std::thread FThread;
};

} // namespace lentiva::test
