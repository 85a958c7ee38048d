#pragma once

namespace qzr::cli {

// The programs write UTF-8 (their texts are Russian): a console that shows another code page
// is switched to UTF-8 for as long as the program runs. Each system brings its own source.
void UseUtf8Console();

// A desktop program started from a console has no standard output of its own: it writes its
// --help and --version into the console of the program that started it, unless the output
// is redirected. Console programs and other systems have nothing to do.
void ReachParentConsole();

} // namespace qzr::cli
