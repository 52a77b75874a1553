// The explorer page's files, embedded in the binary at build time from
// tools/explorer/ (the generated explorer-assets.cc defines the table).
#ifndef REAL_TOOLS_EXPLORER_ASSETS_H
#define REAL_TOOLS_EXPLORER_ASSETS_H

#include <cstddef>

namespace real_tool {

struct embedded_asset {
  const char *path;  // URL path, "/index.html", "/app.js", ...
  const char *content_type;
  const unsigned char *data;
  size_t size;
};

extern const embedded_asset explorer_assets[];
extern const size_t explorer_asset_count;

}  // namespace real_tool

#endif
