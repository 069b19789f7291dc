#pragma once
// Serves pvfile://localhost/<path> to the page: regular media files only,
// with range requests for video.
#include <webkit2/webkit2.h>

namespace pv::shell {

void register_local_file_scheme(WebKitWebContext* context);

}  // namespace pv::shell
