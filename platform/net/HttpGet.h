// One HTTP GET the way a plain Internet session reads a page: a user agent, the proxy
// the environment configures, a forced reload (no cached copy), redirects followed, the
// body read whatever the status, and a receive time-out. The body is kept as text: it is
// taken in pieces of 2,048 bytes and each piece counts only up to its first NUL byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct HttpGetOptions {
  std::string agent;           // User-Agent header; empty: none
  int receiveTimeoutMs = 0;    // a wait this long without a byte ends the request; 0: none
  size_t maxText = 1 << 20;    // reading stops once this much text was gathered
  size_t maxBytes = 16 << 20;  // ... or once this many body bytes came (NUL-filled bodies)
};

struct HttpGetResult {
  bool opened = false;  // an answer with a status line arrived
  long status = 0;      // its status (after redirects)
  std::string text;     // the body as text (see above), at most maxText bytes
};

// Only http: and https: URLs are fetched (redirects too); anything else is not opened.
HttpGetResult httpGet(const std::string& url, const HttpGetOptions& options);

// The body-to-text rule on its own: bytes go in as they arrive, every 2,048-byte piece
// adds its bytes up to its first NUL, and text beyond the limit is not kept.
class HttpPieceText {
 public:
  static constexpr size_t kPieceSize = 2048;
  explicit HttpPieceText(size_t maxText) : maxText_(maxText) {}
  // Takes the bytes; false once the text is full (nothing more is needed).
  bool append(const uint8_t* data, size_t size);
  // Ends the last, short piece.
  void finish();
  bool full() const { return text_.size() >= maxText_; }
  const std::string& text() const { return text_; }

 private:
  void endPiece();
  size_t maxText_;
  size_t pieceFill_ = 0;   // bytes of the current piece seen so far
  bool pieceCut_ = false;  // the current piece met its NUL
  std::string text_;
};

}  // namespace plat
