#include "util/MappedFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using corvantis::MappedFile;

std::string pathIn(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

void put(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
}

TEST(MappedFile, MapsPlainFilesAndNamesEverythingElse)
{
    QTemporaryDir dir;
    const std::string text = "[{\"kind\":\"started\"}]\r\n";
    put(pathIn(dir, "log.json"), text);
    put(pathIn(dir, "empty.json"), "");
    ASSERT_EQ(::mkfifo(pathIn(dir, "pipe").c_str(), 0600), 0);

    const MappedFile log(pathIn(dir, "log.json").c_str());
    EXPECT_EQ(log.status(), MappedFile::Status::mapped);
    EXPECT_EQ(log.view(), text);
    EXPECT_FALSE(log.cut());

    struct Case {
        const char* name;
        MappedFile::Status status;
    };
    for (const Case& c : {Case{"empty.json", MappedFile::Status::mapped}, Case{"missing.json", MappedFile::Status::missing},
                          Case{"log.json/below", MappedFile::Status::missing}, Case{"pipe", MappedFile::Status::other},
                          Case{".", MappedFile::Status::other}}) {
        const MappedFile file(pathIn(dir, c.name).c_str());
        EXPECT_EQ(file.status(), c.status) << c.name;
        EXPECT_TRUE(file.view().empty()) << c.name;
    }
}

// Another program truncating the file in place under the mapping: reading on past its new end
// neither stops the process nor passes for the file's text.
TEST(MappedFile, AFileCutShortUnderTheMappingIsReadAsZerosAndSaysSo)
{
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "log.json");
    const std::string text(3 * 4096 + 17, 'x');
    put(path, text);
    {
        const MappedFile mapped(path.c_str());
        ASSERT_EQ(mapped.status(), MappedFile::Status::mapped);
        ASSERT_EQ(::truncate(path.c_str(), 100), 0);
        std::size_t zeros = 0;
        for (const char c : mapped.view())
            zeros += c == '\0' ? 1 : 0;
        EXPECT_TRUE(mapped.cut());
        EXPECT_GT(zeros, 0u);
        // One mapping is watched at a time: a second file meanwhile is to be read instead.
        const MappedFile second(path.c_str());
        EXPECT_EQ(second.status(), MappedFile::Status::unmappable);
    }
    // Once the first is gone the next maps again, and from a fresh start.
    const MappedFile again(path.c_str());
    EXPECT_EQ(again.status(), MappedFile::Status::mapped);
    EXPECT_EQ(again.view().size(), 100u);
    EXPECT_FALSE(again.cut());
}

// Threads mapping at once: one watch at a time, the others told to read instead, and every
// mapping that was granted shows its whole file.
TEST(MappedFile, ThreadsMappingAtOnceShareTheOneWatch)
{
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "log.json");
    const std::string text(2 * 4096 + 5, 'y');
    put(path, text);
    std::atomic<int> live{0};
    std::atomic<int> most{0};
    std::atomic<int> wrong{0};
    std::atomic<int> mapped{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                const MappedFile file(path.c_str());
                if (file.status() == MappedFile::Status::unmappable)
                    continue;
                const int now = ++live;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                if (file.status() != MappedFile::Status::mapped || file.view() != text || file.cut())
                    ++wrong;
                ++mapped;
                --live;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(mapped.load(), 0);
    // Nothing is left claimed once they are done.
    EXPECT_EQ(MappedFile(path.c_str()).status(), MappedFile::Status::mapped);
}

} // namespace
