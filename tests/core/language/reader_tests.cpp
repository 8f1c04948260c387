#include "core/language/reader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fremo {
namespace {

namespace fs = std::filesystem;

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fremo-reader-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The text of the file, read whole and read in pieces: both ways must give the same text, the pieces each
    // of whole lines.
    static std::string read(const std::string& path) {
        const std::string whole = FremoFileReader::text(path);
        std::string pieced;
        const std::string rest = FremoFileReader::readLines(path, [&](std::string_view piece) {
            EXPECT_FALSE(piece.empty());
            EXPECT_EQ(piece.back(), '\n');
            pieced += piece;
        });
        EXPECT_EQ(rest.find('\n'), std::string::npos);
        EXPECT_EQ(pieced + rest, whole) << path;
        return whole;
    }

    // The message of what reading the file throws, checking that both ways throw the same, of type E.
    template <class E>
    std::string failure(const std::string& path) {
        const std::string whole = failureOf<E>(path, [&] { FremoFileReader::text(path); });
        EXPECT_EQ(failureOf<E>(path, [&] { FremoFileReader::readLines(path, [](std::string_view) {}); }), whole);
        return whole;
    }

    template <class E, class Read>
    static std::string failureOf(const std::string& path, Read&& read) {
        try {
            read();
        } catch (const E& error) {
            return error.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "unexpected error: " << error.what();
            return {};
        }
        ADD_FAILURE() << "read " << path;
        return {};
    }

    fs::path folder;
};

TEST_F(ReaderTest, ReadsTheWholeText) {
    EXPECT_EQ(read(write("a.fremo", "app X.app\nshot a\n")), "app X.app\nshot a\n");
    EXPECT_EQ(read(write("empty.fremo", "")), "");
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(read(write("nul.fremo", withNul)), withNul);
}

TEST_F(ReaderTest, AcceptsExactlyTheLimit) {
    const std::string bytes(1'000'000, 'x');
    EXPECT_EQ(read(write("limit.fremo", bytes)), bytes);
}

// Read in pieces, a large text comes through whole: lines of every length across the reads, carriage returns
// before line feeds, characters of several bytes, a line far longer than one read, and no line feed at the end.
TEST_F(ReaderTest, PiecesOfALargeTextAreItsWholeLines) {
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; text.size() < 900'000; ++i) {
        for (int k = 0; k < i % 7; ++k) text += "\xC3\xA9";  // é
        text += std::string(static_cast<std::size_t>(i % 97), 'a');
        text += i % 5 == 0 ? "\r\n" : "\n";
        if (i == 4000) text += std::string(300'000, 'y') + "\n";
    }
    text += "last line";
    EXPECT_EQ(read(write("large.fremo", text)), text.substr(3));
    EXPECT_EQ(read(write("one-line.fremo", std::string(999'999, 'z') + "\n")), std::string(999'999, 'z') + "\n");
}

TEST_F(ReaderTest, RefusesOneByteMoreWithItsSize) {
    const std::string path = write("big.fremo", std::string(1'000'001, 'x'));
    try {
        FremoFileReader::text(path);
        FAIL() << "read a file above the limit";
    } catch (const FremoFileReader::TooLarge& error) {
        EXPECT_EQ(error.size, 1'000'001);
        EXPECT_EQ(error.url, path);
        EXPECT_STREQ(error.what(),
                     "\xE2\x80\x9C"
                     "big.fremo\xE2\x80\x9D is 1,000,001 bytes, too large for a fremo file. Fremo files are a few "
                     "KB; Fremo opens files up to 1,000,000 bytes.");
    }
}

// A size that reads like the limit in rounded units is given in bytes, the limit too, so the message never says
// that a file of 1 MB is too large for files up to 1 MB.
TEST_F(ReaderTest, TooLargeMessageGivesExactSizesWhereRoundingWouldHideTheDifference) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {1'000'001, "is 1,000,001 bytes, too large for a fremo file. Fremo files are a few KB; Fremo opens files up "
                    "to 1,000,000 bytes."},
        {1'050'000, "is 1,050,000 bytes, too large for a fremo file. Fremo files are a few KB; Fremo opens files up "
                    "to 1,000,000 bytes."},
        {1'050'001, "is 1.1 MB, too large for a fremo file. Fremo files are a few KB; Fremo opens files up to 1 MB."},
        {12'345'678'901, "is 12.35 GB, too large for a fremo file. Fremo files are a few KB; Fremo opens files up to "
                         "1 MB."},
    };
    for (const auto& [size, text] : cases) {
        EXPECT_EQ(FremoFileReader::TooLarge("a/s.fremo", size).what(),
                  "\xE2\x80\x9C" "s.fremo\xE2\x80\x9D " + std::string(text))
            << size;
    }
}

TEST_F(ReaderTest, TooLargeMessageNamesOnlyTheFile) {
    EXPECT_STREQ(FremoFileReader::TooLarge("/some/folder/screenshots.fremo", 1'234'567).what(),
                 "\xE2\x80\x9C"
                 "screenshots.fremo\xE2\x80\x9D is 1.2 MB, too large for a fremo file. Fremo files are a few KB; "
                 "Fremo opens files up to 1 MB.");
}

TEST_F(ReaderTest, SizeIsThatOfTheLinkedFile) {
    const std::string big = write("big.fremo", std::string(2'000'000, 'x'));
    const std::string link = (folder / "link.fremo").string();
    fs::create_symlink(big, link);
    EXPECT_NE(failure<FremoFileReader::TooLarge>(link).find("is 2 MB"), std::string::npos);

    const std::string small = write("small.fremo", "app X.app");
    fs::create_symlink(small, folder / "small-link.fremo");
    EXPECT_EQ(read((folder / "small-link.fremo").string()), "app X.app");
}

TEST_F(ReaderTest, ClearReasonForWhatIsNotAReadableFile) {
    EXPECT_EQ(failure<FremoFileReader::ReadError>((folder / "missing.fremo").string()),
              "\xE2\x80\x9Cmissing.fremo\xE2\x80\x9D does not exist.");
    EXPECT_EQ(failure<FremoFileReader::ReadError>(folder.string()),
              "\xE2\x80\x9C" + folder.filename().string() + "\xE2\x80\x9D is a folder, not a fremo file.");
    EXPECT_EQ(failure<FremoFileReader::ReadError>((folder / "missing" / "a.fremo").string()),
              "\xE2\x80\x9C"
              "a.fremo\xE2\x80\x9D does not exist.");
    const std::string file = write("file", "x");
    EXPECT_EQ(failure<FremoFileReader::ReadError>(file + "/a.fremo"),
              "\xE2\x80\x9C"
              "a.fremo\xE2\x80\x9D does not exist: a part of its path is not a folder.");
    fs::create_symlink(folder / "nowhere", folder / "dangling.fremo");
    EXPECT_EQ(failure<FremoFileReader::ReadError>((folder / "dangling.fremo").string()),
              "\xE2\x80\x9C"
              "dangling.fremo\xE2\x80\x9D does not exist.");
}

TEST_F(ReaderTest, FifoAndDeviceEndPromptly) {
    const std::string fifo = (folder / "pipe.fremo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(failure<FremoFileReader::ReadError>(fifo),
              "\xE2\x80\x9Cpipe.fremo\xE2\x80\x9D is not a regular file.");
    EXPECT_EQ(failure<FremoFileReader::ReadError>("/dev/zero"), "\xE2\x80\x9Czero\xE2\x80\x9D is not a regular file.");
}

TEST_F(ReaderTest, FileThatReportsNoSizeIsReadWhole) {
    // Pseudo files report a size of 0 and still have content.
    const std::string status = FremoFileReader::text("/proc/self/status");
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_NE(read("/proc/version").find("Linux"), std::string::npos);
}

TEST_F(ReaderTest, UnreadableFile) {
    const std::string path = write("secret.fremo", "app X.app");
    fs::permissions(path, fs::perms::none);
    const std::string expected = "You don't have permission to read \xE2\x80\x9Csecret.fremo\xE2\x80\x9D.";
    if (::geteuid() != 0) {
        EXPECT_EQ(failure<FremoFileReader::ReadError>(path), expected);
        return;
    }
    // Root reads every file: read it as an ordinary user in a child process.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        try {
            FremoFileReader::text(path);
        } catch (const FremoFileReader::ReadError& error) {
            ::_exit(error.what() == expected ? 0 : 3);
        } catch (...) {
        }
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ReaderTest, RefusesWhatIsNotUtf8) {
    const std::string notUtf8[] = {
        "\xFF",              // never a UTF-8 byte
        "ab\x80",            // a continuation byte alone
        "\xC0\x80",          // overlong NUL
        "\xE0\x80\xAF",      // overlong slash
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xE2\x82",          // cut short at the end
        "\xE2\x82x",         // cut short in the middle
        "\xF5\x80\x80\x80",  // lead byte out of range
    };
    for (const std::string& bytes : notUtf8) {
        EXPECT_EQ(failure<FremoFileReader::ReadError>(write("bad.fremo", "app X.app\n" + bytes)),
                  "\xE2\x80\x9C"
                  "bad.fremo\xE2\x80\x9D is not UTF-8 text.")
            << ::testing::PrintToString(bytes);
    }
    const std::string fine = "\xE2\x8C\x98 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xC3\xA9 \xEF\xBF\xBF \xF4\x8F\xBF\xBF";
    EXPECT_EQ(FremoFileReader::decode(fine, "x"), fine);
}

TEST_F(ReaderTest, DropsALeadingByteOrderMark) {
    EXPECT_EQ(read(write("bom.fremo", "\xEF\xBB\xBF" "app X.app")), "app X.app");
    EXPECT_EQ(read(write("bom-only.fremo", "\xEF\xBB\xBF")), "");
    EXPECT_EQ(read(write("bom-line.fremo", "\xEF\xBB\xBF\n")), "\n");
    EXPECT_EQ(read(write("short.fremo", "a")), "a");
    EXPECT_EQ(FremoFileReader::decode("\xEF\xBB\xBF", "x"), "");
    EXPECT_EQ(FremoFileReader::decode("a\xEF\xBB\xBF", "x"), "a\xEF\xBB\xBF");

    // A program writing the text back is told, to keep the file's form.
    const std::pair<std::string, bool> cases[] = {
        {"\xEF\xBB\xBF" "app X.app", true}, {"\xEF\xBB\xBF", true}, {"app X.app", false},
        {"a\xEF\xBB\xBF", false},           {"", false},
    };
    for (const auto& [bytes, marked] : cases) {
        bool fromFile = !marked;
        bool decoded = !marked;
        EXPECT_EQ(FremoFileReader::text(write("form.fremo", bytes), fromFile), read(write("form.fremo", bytes)));
        (void)FremoFileReader::decode(bytes, "x", &decoded);
        EXPECT_EQ(fromFile, marked) << ::testing::PrintToString(bytes);
        EXPECT_EQ(decoded, marked) << ::testing::PrintToString(bytes);
    }
}

TEST_F(ReaderTest, DecodeRefusesMoreThanTheLimit) {
    EXPECT_THROW(FremoFileReader::decode(std::string(1'000'001, 'x'), "x"), FremoFileReader::TooLarge);
    EXPECT_EQ(FremoFileReader::decode(std::string(1'000'000, 'x'), "x").size(), 1'000'000u);
}

TEST(ReaderNames, FileName) {
    EXPECT_EQ(FremoFileReader::fileName("screenshots.fremo"), "screenshots.fremo");
    EXPECT_EQ(FremoFileReader::fileName("site/docs/shots.fremo"), "shots.fremo");
    EXPECT_EQ(FremoFileReader::fileName("/a/b/folder/"), "folder");
    EXPECT_EQ(FremoFileReader::fileName("/"), "/");
    EXPECT_EQ(FremoFileReader::fileName(""), "");
}

TEST(ByteCountText, DecimalUnitsLikeTheFileStyle) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {1'499, "1 KB"},
        {1'000'000, "1 MB"},
        {1'000'001, "1 MB"},
        {1'234'567, "1.2 MB"},
        {1'250'000, "1.2 MB"},  // half to even
        {1'350'000, "1.4 MB"},
        {12'345'678, "12.3 MB"},
        {999'999, "1 MB"},
        {123'456'789'012, "123.46 GB"},
        {2'000'000'000'000, "2 TB"},
        {INT64_MAX, "9.22 EB"},
        {999'999'999'999'999'999, "1 EB"},
        {1'000'000'000'000'000, "1 PB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(byteCountText(bytes), text) << bytes;
}

TEST(ByteCountText, ExactCountsGroupTheirThousands) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1'000, "1,000 bytes"},
        {1'000'007, "1,000,007 bytes"},
        {INT64_MAX, "9,223,372,036,854,775,807 bytes"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(exactByteCountText(bytes), text) << bytes;
}

}  // namespace
}  // namespace fremo
