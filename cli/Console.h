#pragma once

namespace qzr::cli {

// The programs write UTF-8 (their texts are Russian): a console that shows another code page
// is switched to UTF-8 for as long as the program runs. Each system brings its own source.
void UseUtf8Console();

} // namespace qzr::cli
