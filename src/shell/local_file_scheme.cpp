/*
 * Answers the page's local-file URI scheme by mapping the URI to a path, opening it as media, and
 * replying with the whole file or one byte range. Whole-file replies stream from the file
 * descriptor. Range replies read the slice into memory and send it with Content-Range and status
 * 206. A failure at any step ends the request with a GIO error instead of a response.
 */
#include "shell/local_file_scheme.hpp"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lib/config.hpp"
#include "lib/shell_local_files.hpp"

namespace pv::shell {
namespace {

// An open-ended range of a large video is answered in pieces; the player
// asks again for the rest.
constexpr std::uint64_t kMaxRangeBytes = 8u << 20;

// Ends the request with a G_IO_ERROR carrying the given code and message.
void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& why) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  auto path = local_file_path(webkit_uri_scheme_request_get_uri(request));
  if (!path.ok()) return refuse(request, G_IO_ERROR_INVALID_ARGUMENT, path.error());
  auto media = open_local_media(path.value());
  if (!media.ok()) return refuse(request, G_IO_ERROR_PERMISSION_DENIED, media.error());

  // Without a Range header the whole file is served. A header that doesn't parse against the file
  // size refuses the request.
  std::optional<ByteRange> range;
  if (SoupMessageHeaders* in = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* header = soup_message_headers_get_one(in, "Range")) {
      auto parsed = parse_byte_range(header, media->size);
      if (!parsed.ok()) return refuse(request, G_IO_ERROR_INVALID_ARGUMENT, parsed.error());
      range = parsed.value();
    }
  }

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // These CORS headers let the app origin read the response, including the two range headers, from
  // script.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(config::kAppOrigin).c_str());
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Accept-Ranges, Content-Range");
  GInputStream* stream = nullptr;
  gint64 length = 0;
  guint status = 200;
  if (range) {
    // Caps the range at 8 MiB: a range starting at 0 on a 100 MiB file becomes 0-8388607, and the
    // player asks again from 8388608.
    range->last = std::min(range->last, range->first + kMaxRangeBytes - 1);
    const std::uint64_t count = range->last - range->first + 1;
    std::vector<std::uint8_t> slice(count);
    std::uint64_t done = 0;
    // pread may return fewer bytes than asked. The loop stops at count, at end of file or on
    // error, and keeps what was read.
    while (done < count) {
      ssize_t n = ::pread(media->fd, slice.data() + done, count - done, static_cast<off_t>(range->first + done));
      if (n <= 0) break;
      done += static_cast<std::uint64_t>(n);
    }
    slice.resize(done);
    // last is recomputed from the bytes actually read, so Content-Range matches the body; with
    // nothing read it shows first-first.
    range->last = range->first + (done ? done - 1 : 0);
    const std::string content_range = "bytes " + std::to_string(range->first) + "-" + std::to_string(range->last) +
                                      "/" + std::to_string(media->size);
    soup_message_headers_append(headers, "Content-Range", content_range.c_str());
    length = static_cast<gint64>(done);
    GBytes* bytes = g_bytes_new(slice.data(), done);
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    status = 206;
  } else {
    length = static_cast<gint64>(media->size);
    // The descriptor is moved into the stream, which closes it.
    stream = g_unix_input_stream_new(media->release(), TRUE);
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, status, status == 206 ? "Partial Content" : "OK");
  webkit_uri_scheme_response_set_content_type(response, media->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void register_local_file_scheme(WebKitWebContext* context) {
  const std::string scheme(config::kLocalFileScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The scheme is marked secure and CORS-enabled so the app page can load and fetch from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace pv::shell
