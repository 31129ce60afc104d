#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"
#include "vdatastream.h"
#include "venvironment.h"
#include "vfile.h"

namespace {

void writeBytes(const std::string &path, const std::string &bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before a test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(File, ReadOnlyOpenFailsWithTheReason)
{
    TempDir dir;
    struct Case {
        std::string path;
        int error;
    };
    // Opening a directory read-only succeeds at the system call level on Linux, so EISDIR for the
    // directory has to come from a check in VFile itself.
    const Case cases[] = {
        {"", ENOENT},
        {dir.file("missing"), ENOENT},
        {dir.path(), EISDIR},
        {dir.file("missing/below"), ENOENT},
    };
    for (const Case &c : cases) {
        VFile file(VString::fromLocal8Bit(c.path));
        EXPECT_FALSE(file.open(VFile::ReadOnly)) << c.path;
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.error(), c.error) << c.path;
    }
}

TEST(File, ReadOnlyOpenFailsWithoutPermission)
{
    TempDir dir;
    const std::string path = dir.file("secret");
    writeBytes(path, "x");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // Other users may now pass through the directory, so a refusal comes from the file's own 0600
    // mode and not from the path.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // Root may open anything; check as an ordinary user in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Real, effective and saved ids are all changed, so the child keeps no root identity. Its
        // exit status is 2 if that fails, 0 if the open is refused with EACCES, and 1 for any
        // other outcome.
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        VFile file(VString::fromLocal8Bit(path));
        // Leaving through _exit runs no destructors in the child, so its copy of the TempDir does
        // not act on the directory the parent still uses.
        _exit(!file.open(VFile::ReadOnly) && file.error() == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The descriptor behind an open VFile, found through /proc.
int descriptorOf(const std::string &path)
{
    // Each entry is named after a descriptor number and links to what it has open. The comparison
    // is by text, so the path must be spelled as the kernel reports it. A link that cannot be read
    // gives an empty path and is passed over; with no match the result is -1.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(File, DescriptorIsClosedOnExec)
{
    TempDir dir;
    const std::string path = dir.file("cloexec");
    writeBytes(path, "x");
    VFile file(VString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(VFile::ReadOnly));
    const int fd = descriptorOf(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    file.close();
    EXPECT_EQ(descriptorOf(path), -1);
}

TEST(File, RegularFileOnlyTakesNothingElseAndSaysWhy)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");  // no writer: a blocking open would wait for one
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case refused[] = {{fifo, "Not a regular file"}, {"/dev/null", "Not a regular file"},
                            {dir.path(), "Is a directory"}};
    for (const Case &c : refused) {
        VFile file(VString::fromLocal8Bit(c.path));
        // The refusal covers everything but regular files, though a directory keeps its own
        // message. All three cases set refusedForKind.
        EXPECT_FALSE(file.open(VFile::ReadOnly, VFile::RegularFileOnly)) << c.path;
        EXPECT_TRUE(file.refusedForKind()) << c.path;
        EXPECT_EQ(file.errorString(), c.reason) << c.path;
    }
    EXPECT_TRUE(VFile(VString::fromLocal8Bit("/dev/null")).open(VFile::ReadOnly)) << "any file by default";

    const std::string regular = dir.file("regular");
    writeBytes(regular, "ok");
    VFile file(VString::fromLocal8Bit(regular));
    ASSERT_TRUE(file.open(VFile::ReadOnly, VFile::RegularFileOnly));
    char buffer[8];
    EXPECT_EQ(file.read(buffer, sizeof buffer), 2);
    VFile missing(VString::fromLocal8Bit(dir.file("missing")));
    // Here the open itself fails, so the kind of file was never judged: refusedForKind stays false
    // and the text is the system's.
    EXPECT_FALSE(missing.open(VFile::ReadOnly, VFile::RegularFileOnly));
    EXPECT_FALSE(missing.refusedForKind());
    EXPECT_EQ(missing.errorString(), "No such file or directory");
}

TEST(File, PathWithInvalidUtf8OpensTheSameFile)
{
    TempDir dir;
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so the name must survive the way into
    // VString and back unchanged. The escape ends before the m, which is not a hex digit.
    const std::string path = dir.file("key\xff\xfemap");
    writeBytes(path, "ok");
    VFile file(VString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(VFile::ReadOnly));
    char buffer[8];
    EXPECT_EQ(file.read(buffer, sizeof buffer), 2);
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0);
}

TEST(File, WrittenBytesReadBack)
{
    TempDir dir;
    const VString path = VString::fromLocal8Bit(dir.file("data"));
    std::string payload(10000, '\0');
    // Since 7 is odd, the values run through all 256 bytes before repeating, zero and newline
    // included. Index 37 gives 259, stored as 3.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    {
        VFile file(path);
        ASSERT_TRUE(file.open(VFile::WriteOnly));
        // Written as 3 and then 9997 bytes, so the second write must continue where the first
        // stopped. The end of the scope closes the file before it is read back.
        EXPECT_EQ(file.write(payload.data(), 3), 3);
        EXPECT_EQ(file.write(payload.data() + 3, static_cast<int64_t>(payload.size() - 3)),
                  static_cast<int64_t>(payload.size() - 3));
    }
    VFile file(path);
    ASSERT_TRUE(file.open(VFile::ReadOnly));
    // Ten bytes more than the file holds: the second read asks for 10009 and must report the 9999
    // that are left.
    std::string back(payload.size() + 10, '\0');
    EXPECT_EQ(file.read(back.data(), 1), 1);
    EXPECT_EQ(file.read(back.data() + 1, static_cast<int64_t>(back.size() - 1)),
              static_cast<int64_t>(payload.size() - 1));
    back.resize(payload.size());
    EXPECT_EQ(back, payload);
    EXPECT_TRUE(file.atEnd());
}

// What a reader of a file format relies on to read exactly what it was told
// and nothing after it: readFully() reads no byte ahead, and gives first what
// read() had taken ahead.
TEST(File, ReadFullyReadsNoByteAhead)
{
    TempDir dir;
    const std::string path = dir.file("exact");
    writeBytes(path, "0123456789");
    VFile file(VString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(VFile::ReadOnly));
    const int fd = descriptorOf(path);
    ASSERT_GE(fd, 0);

    char head[3] = {};
    EXPECT_EQ(file.readFully(head, 3), 3);
    EXPECT_EQ(std::string(head, 3), "012");
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3) << "the file's next byte is the one after them";
    char none[1];
    EXPECT_EQ(file.readFully(none, 0), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3);

    // A read() takes the rest ahead: readFully() gives it, and then the end.
    char one = 0;
    EXPECT_EQ(file.read(&one, 1), 1);
    EXPECT_EQ(one, '3');
    char rest[16] = {};
    EXPECT_EQ(file.readFully(rest, sizeof rest), 6) << "less where the file ends";
    EXPECT_EQ(std::string(rest, 6), "456789");
    EXPECT_EQ(file.readFully(rest, sizeof rest), 0);
}

TEST(File, ReadFullyFailsOnAFileNotOpenForReading)
{
    TempDir dir;
    const VString path = VString::fromLocal8Bit(dir.file("written"));
    char buffer[4];
    VFile closed(path);
    EXPECT_EQ(closed.readFully(buffer, sizeof buffer), -1);
    VFile written(path);
    ASSERT_TRUE(written.open(VFile::WriteOnly));
    EXPECT_EQ(written.readFully(buffer, sizeof buffer), -1);
}

// Writing never waits in open(): a FIFO without a reader fails at once, one
// with a reader takes all the bytes, more than its buffer holds, as they are read.
TEST(File, WriteOnlyToAFifoWaitsForNoReaderButForTheReading)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        VFile file(VString::fromLocal8Bit(fifo));
        EXPECT_FALSE(file.open(VFile::WriteOnly));
        EXPECT_EQ(file.error(), ENXIO);
    }

    const std::string payload(256 * 1024, 'k');
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Reads to the end, then says whether every byte came. Before a writer
        // has come, a read would find the end at once; poll() waits for it.
        fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
        pollfd ready{reader, POLLIN, 0};
        while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
        size_t total = 0;
        char buffer[4096];
        for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno != EINTR && errno != EAGAIN)
                _exit(2);
            total += got > 0 ? size_t(got) : 0;
        }
        _exit(total == payload.size() ? 0 : 1);
    }
    close(reader);
    {
        VFile file(VString::fromLocal8Bit(fifo));
        ASSERT_TRUE(file.open(VFile::WriteOnly)) << file.errorString();
        EXPECT_EQ(file.write(payload.data(), int64_t(payload.size())), int64_t(payload.size()));
        EXPECT_TRUE(file.flush()) << file.errorString();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got another count of bytes";
}

TEST(DataStream, ReadsBigEndianIntegers)
{
    TempDir dir;
    const std::string path = dir.file("stream");
    // The explicit length is needed because the fifth byte is zero and would end a C string.
    writeBytes(path, std::string("\x56\x4d\x41\x50\x00\x01\xfe\x12\x34", 9));
    VFile file(VString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(VFile::ReadOnly));
    VDataStream stream(&file);
    uint32_t magic = 0;
    uint16_t version = 0;
    uint8_t byte = 0;
    uint16_t word = 0;
    // The reads take 4, 2, 1 and 2 bytes, all nine. Reaching the end exactly is not an error, so
    // the status stays Ok.
    stream >> magic >> version >> byte >> word;
    EXPECT_EQ(magic, 0x564d4150u);  // "VMAP"
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(byte, 0xfeu);
    EXPECT_EQ(word, 0x1234u);
    EXPECT_EQ(stream.status(), VDataStream::Ok);
    EXPECT_TRUE(stream.atEnd());
}

TEST(DataStream, ShortReadSetsReadPastEndAndYieldsZeros)
{
    TempDir dir;
    const std::string path = dir.file("short");
    writeBytes(path, std::string("\x01\x02\x03\x04\x05\x06", 6));
    VFile file(VString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(VFile::ReadOnly));
    VDataStream stream(&file);
    // Both start with all bits set, so a zero afterwards shows that the stream stored it.
    uint32_t first = 0, cut = 0xffffffff;
    uint8_t after = 0xff;
    // The first value uses four of the six bytes. The two left, 05 06, must not turn into 0x0506.
    stream >> first >> cut;
    EXPECT_EQ(first, 0x01020304u);
    EXPECT_EQ(cut, 0u) << "two bytes were left: not a value";
    EXPECT_EQ(stream.status(), VDataStream::ReadPastEnd);
    stream >> after;
    EXPECT_EQ(after, 0u) << "the status stays bad";
    stream.resetStatus();
    EXPECT_EQ(stream.status(), VDataStream::Ok);
}

TEST(DataStream, WritesBigEndianIntegers)
{
    TempDir dir;
    const VString path = VString::fromLocal8Bit(dir.file("out"));
    {
        VFile file(path);
        ASSERT_TRUE(file.open(VFile::WriteOnly));
        VDataStream stream(&file);
        // The casts choose the width of each write: 4, 2 and 1 bytes make the seven expected
        // below.
        stream << uint32_t(0x564d4150) << uint16_t(0x0102) << uint8_t(0x7f);
        EXPECT_EQ(stream.status(), VDataStream::Ok);
    }
    std::ifstream in(path.toLocal8Bit(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("VMAP\x01\x02\x7f", 7));
}

TEST(Environment, GivesTheBytesOrNothing)
{
    unsetenv("VESK_TEST_VARIABLE");
    EXPECT_FALSE(vgetenv("VESK_TEST_VARIABLE").has_value());
    // A variable that is set but empty counts as present, which is why the result is an optional
    // and not a plain string.
    setenv("VESK_TEST_VARIABLE", "", 1);
    EXPECT_EQ(vgetenv("VESK_TEST_VARIABLE"), std::string());
    setenv("VESK_TEST_VARIABLE", "/dev/input/event0:grab=1\xff", 1);
    EXPECT_EQ(vgetenv("VESK_TEST_VARIABLE"), std::string("/dev/input/event0:grab=1\xff"));
    unsetenv("VESK_TEST_VARIABLE");
}

} // namespace
