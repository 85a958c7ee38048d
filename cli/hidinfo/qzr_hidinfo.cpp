// qzr-hidinfo: what the rudder control panel sees of the HID devices on this machine.
//
//   qzr-hidinfo                     every HID interface the system lists
//   qzr-hidinfo NODE...             the given ones only (e.g. /dev/hidraw3, or a Windows
//                                   device path)
//   qzr-hidinfo --descriptor FILE   the report lengths and input values of a descriptor
//                                   (binary, or hex text)
// The exit status tells whether the rudder pedals can be used (see Usage).

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Console.h"
#include "cli/StandardOptions.h"
#include "cli/hidinfo/HidinfoListing.h"
#include "hid/HidReportDescriptor.h"

namespace {

using qzr::hidinfo::ExitFailure;
using qzr::hidinfo::ExitUsage;

// Printed for --help, and after every usage error.
const char* const Usage =
    "usage: qzr-hidinfo [NODE...]\n"
    "       qzr-hidinfo --descriptor FILE\n"
    "       qzr-hidinfo --help | --version\n"
    "Lists the HID interfaces (hidraw nodes on Linux, device paths on Windows) with their\n"
    "ids, access and feature report length, marking the rudder pedals (16c0:0612), and\n"
    "says on standard error why the pedals cannot be used and what to do. NODE names an\n"
    "interface to probe instead. With --descriptor, prints the report lengths\n"
    "of a report descriptor given as a binary file or as hex text, then one line per\n"
    "value of its input reports (usage page, usage, report id, bit offset and size,\n"
    "logical range).\n"
    "Exit status:\n"
    "  0   the rudder pedals are there and can be opened (--descriptor, --help: success)\n"
    "  1   no rudder pedals: no interface of theirs, or no HID interface at all\n"
    "  2   the rudder pedals are there but cannot be opened or identified\n"
    "  3   nothing to tell: udev (on Windows: HID.dll, SetupApi.dll) is missing, the\n"
    "      listing failed, or (--descriptor) the file cannot be read or is not a report\n"
    "      descriptor\n"
    "  64  usage error\n";

// Reports an error that leaves nothing to tell and returns status 3.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "qzr-hidinfo: %s\n", message.c_str());
    return ExitFailure;
}

// Prints the complaint followed by the whole usage text and returns 64.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "qzr-hidinfo: %s\n%s", message.c_str(), Usage);
    return ExitUsage;
}

// Far more than any report descriptor (the kernel takes at most 4096 bytes), even as hex text.
constexpr size_t MaxDescriptorFileSize = 1 << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::error_code status;
    // A directory is refused up front with the EISDIR text. The error_code overload stops a
    // missing path from throwing here, which leaves the open below to report it.
    if (std::filesystem::is_directory(path, status)) {
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    char chunk[4096];
    // The loop also takes the last short chunk: read fails on it, but gcount is still positive.
    // The size check comes before each append, so no more than 1 MiB is ever kept.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        if (bytes.size() + size_t(file.gcount()) > MaxDescriptorFileSize) {
            error = "cannot read " + path + ": too large for a report descriptor";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    }
    // Reaching end of file sets only failbit and eofbit; badbit means a real read error.
    if (file.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool IsHexTextByte(uint8_t byte)
{
    // Hex digits, blanks, commas and the x of a 0x prefix are the only bytes that hex text may
    // hold.
    return std::isxdigit(byte) || std::isspace(byte) || byte == ',' || byte == 'x' || byte == 'X';
}

// A binary descriptor always holds bytes outside this set (a Collection item is 0xA1).
bool LooksLikeHexText(const std::vector<uint8_t>& bytes)
{
    for (uint8_t byte : bytes) {
        if (!IsHexTextByte(byte))
            return false;
    }
    return true;
}

// Tokens separated by blanks or commas, each "0x"-prefixed or not, each an even number of digits.
bool DecodeHexText(const std::vector<uint8_t>& text, std::vector<uint8_t>& bytes,
                   std::string& error)
{
    // For example, "0x05, 0x01 a1" gives the tokens 0x05, 0x01 and a1 and the bytes 05 01 a1.
    // "0501" gives 05 01, and "0x5" fails because its digit count is odd.
    bytes.clear();
    std::string token;
    auto flush = [&]() {
        // The prefix is cut only when digits follow it, so a lone "0x" stays as it is and fails as
        // a bad group.
        if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
            token.erase(0, 2);
        if (token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
            token.size() % 2 != 0) {
            error = "bad hex byte group \"" + token + "\"";
            return false;
        }
        for (size_t i = 0; i < token.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoul(token.substr(i, 2), nullptr, 16)));
        token.clear();
        return true;
    };
    for (uint8_t c : text) {
        if (std::isspace(c) || c == ',') {
            if (!token.empty() && !flush())
                return false;
        } else {
            token += static_cast<char>(c);
        }
    }
    // A token at the very end of the text, with no separator after it, is flushed here.
    return token.empty() || flush();
}

int ShowDescriptorLengths(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error))
        return Fail(error);
    // An empty file goes to the parser unchanged, because it would pass the hex test with no bytes
    // to reject.
    if (!bytes.empty() && LooksLikeHexText(bytes)) {
        std::vector<uint8_t> decoded;
        if (!DecodeHexText(bytes, decoded, error))
            return Fail(path + ": " + error);
        bytes.swap(decoded);
    }
    const qzr::THidDescriptorResult result = qzr::ParseReportDescriptor(bytes);
    if (!result.ok)
        return Fail(path + ": malformed report descriptor: " + result.error);
    // Prints one summary line with the three report lengths, then one line per input field in the
    // order the parser gives them.
    std::printf("input=%u output=%u feature=%u\n", unsigned(result.lengths.input),
                unsigned(result.lengths.output), unsigned(result.lengths.feature));
    for (const qzr::THidInputField& field : result.inputFields)
        std::printf("input page=0x%04X usage=0x%04X id=%u offset=%u size=%u min=%lld max=%lld\n",
                    unsigned(field.usagePage), unsigned(field.usage), unsigned(field.reportId),
                    unsigned(field.bitOffset), unsigned(field.bitSize),
                    static_cast<long long>(field.logicalMin), static_cast<long long>(field.logicalMax));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qzr::cli::UseUtf8Console();
    const qzr::cli::TProgramInfo info{"qzr-hidinfo", Usage};
    // --help and --version are answered first wherever they appear before "--", even after
    // --descriptor.
    if (const std::optional<int> status = qzr::cli::AnswerStandardOptions(argc, argv, info))
        return *status;
    std::vector<std::string> args(argv + 1, argv + argc);
    // --descriptor counts only as the first argument, and it needs exactly one file after it.
    if (!args.empty() && args[0] == "--descriptor") {
        if (args.size() != 2)
            return UsageError("--descriptor takes exactly one FILE");
        return ShowDescriptorLengths(args[1]);
    }
    for (const std::string& arg : args) {
        // Any other word that starts with a dash is refused, so only node paths reach the listing.
        // An empty list lists every interface.
        if (!arg.empty() && arg[0] == '-')
            return UsageError("unknown option " + arg);
    }
    return qzr::hidinfo::ListSystemInterfaces(args, std::cout, std::cerr);
}
