#include "McpFixture.h"

#include "mcp/HandedOver.h"
#include "mcp/JsonRpc.h"
#include "mcp/front/Front.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

using corvantis::mcp::JsonRpc;
using corvantis::mcp::front::LineKind;
namespace front = corvantis::mcp::front;

// Reads until end of input or an error. On a pipe the end comes once every write end is closed, so
// callers must see to that or this blocks.
QByteArray readAllFrom(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

// What the full server writes back for one line.
QByteArray serverReply(const QByteArray& line)
{
    // A new JsonRpc for each line keeps one line's session state out of the next. A line that gets
    // no reply leaves this empty.
    QByteArray out;
    JsonRpc rpc([&out](const QByteArray& reply) { out += reply; });
    rpc.handleLine(line);
    return out;
}

// What the front writes back for one line it classified.
QByteArray frontReply(const front::LineClass& line)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    // Nothing reads the pipe until this call returns, so the reply has to fit in the pipe's
    // buffer. The write end is closed before reading, as the read would otherwise wait for an end
    // that never comes.
    front::writeReply(fds[1], line);
    ::close(fds[1]);
    const QByteArray bytes = readAllFrom(fds[0]);
    ::close(fds[0]);
    return bytes;
}

// The view borrows the caller's bytes without copying them. The callers here keep the line alive
// until they are done with the result.
front::LineClass classified(const QByteArray& line)
{
    return front::classify(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

// Lets a failed comparison print a word instead of a number.
const char* kindName(LineKind kind)
{
    switch (kind) {
    case LineKind::silent: return "silent";
    case LineKind::initialize: return "initialize";
    case LineKind::toolsList: return "tools/list";
    case LineKind::other: return "other";
    }
    return "?";
}

class FrontTest : public corvantis::mcp::test::McpFixture {};

struct AnsweredCase {
    const char* line;
    LineKind kind;
};

// Every line the front answers (or rightly leaves unanswered) gets exactly the server's bytes.
TEST_F(FrontTest, AnswersInitializeAndToolsListWithTheServersOwnBytes)
{
    // For the silent lines the front must write nothing, and the comparison holds because the
    // server writes nothing either. That covers a batch of otherwise valid requests, text that is
    // no JSON, and blank lines.
    const AnsweredCase cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})", LineKind::initialize},
        {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{"roots":{"listChanged":true},"elicitation":{}},"clientInfo":{"name":"claude-code","version":"2.0.1"}}})", LineKind::initialize},
        {R"({"jsonrpc":"2.0","id":"init-1","method":"initialize","params":{"protocolVersion":"2025-03-26","clientInfo":{"name":"Codex \u00e9\n","title":"x\"y\\z\/"}}})", LineKind::initialize},
        {R"({"method":"initialize","params":{"protocolVersion":"1999-01-01"},"id":-42})", LineKind::initialize},
        {R"({"method":"tools/list","id":-3,"params":{"n":[-1,-9]}})", LineKind::toolsList},
        {R"({"method":"initialize"})", LineKind::initialize},
        {R"({"id":null,"method":"initialize","params":[1,2.5,-0.25,true,false,null,{"a":[[]]}]})", LineKind::initialize},
        {"\t {  \"id\" :\t123456789012345 ,\"method\":  \"initialize\"\t}  \t", LineKind::initialize},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})", LineKind::toolsList},
        {R"({"jsonrpc":"2.0","id":"a b/c:{}[],;'!~","method":"tools/list","params":{"cursor":"next"}})", LineKind::toolsList},
        {R"({"id":"","method":"tools/list"})", LineKind::toolsList},
        {R"({"id":true,"method":"tools/list"})", LineKind::toolsList},
        {R"({"method":"tools/list","jsonrpc":"2.0","params":{},"id":7})", LineKind::toolsList},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", LineKind::silent},
        {R"({"jsonrpc":"2.0","id":9,"method":"notifications/initialized","params":{"x":1.5}})", LineKind::silent},
        {R"({"id":3})", LineKind::silent},
        {R"({"id":3,"method":42})", LineKind::silent},
        {R"({})", LineKind::silent},
        {R"([{"jsonrpc":"2.0","id":1,"method":"tools/list"},{"jsonrpc":"2.0","id":2,"method":"initialize"}])", LineKind::silent},
        {"not json", LineKind::silent},
        {"7", LineKind::silent},
        {"\"tools/list\"", LineKind::silent},
        {"", LineKind::silent},
        {" \t ", LineKind::silent},
    };
    std::vector<std::pair<QByteArray, LineKind>> lines;
    for (const AnsweredCase& c : cases)
        lines.emplace_back(c.line, c.kind);
    // Every printable character the front copies back unescaped, in one string id.
    QByteArray printable;
    // Runs from the space to the tilde. The quote and the backslash are left out because a JSON
    // string has to escape them, which leaves 93 characters.
    for (char c = 0x20; c < 0x7f; ++c)
        if (c != '"' && c != '\\')
            printable += c;
    lines.emplace_back(R"({"id":")" + printable + R"(","method":"tools/list"})", LineKind::toolsList);
    for (const auto& [line, kind] : lines) {
        const front::LineClass got = classified(line);
        // One side is a std::string so that the text is compared and not two pointers.
        EXPECT_EQ(kindName(got.kind), std::string(kindName(kind))) << line.constData();
        EXPECT_EQ(frontReply(got), serverReply(line)) << line.constData();
    }
}

// Whatever the front cannot be sure of is the server's: escapes in the id or the method, ids
// the server writes back in its own form, duplicate members, other methods, odd bytes.
TEST_F(FrontTest, LeavesEverythingItIsNotSureOfToTheServer)
{
    const char* const lines[] = {
        R"({"id":1.5,"method":"tools/list"})",
        R"({"id":1e3,"method":"tools/list"})",
        R"({"id":-0,"method":"tools/list"})",
        R"({"id":1234567890123456,"method":"tools/list"})",
        R"({"id":"a\"b","method":"tools/list"})",
        R"({"id":"\u0041","method":"tools/list"})",
        R"({"id":{"n":1},"method":"tools/list"})",
        R"({"id":[1],"method":"initialize"})",
        R"({"id":1,"id":2,"method":"tools/list"})",
        R"({"id":1,"method":"tools/list","method":"initialize"})",
        R"({"id":1,"method":"tools\/list"})",
        R"({"\u0069d":1,"method":"tools/list"})",
        R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"Zoë"}}})",
        R"({"id":1,"method":"initialize","params":{"x":"\ud83d\ude00"}})",
        R"({"id":1,"method":"tools/list"} x)",
        R"({"id":1,"method":"tools/list",})",
        R"({"id":1,"method":"tools/list")",
        "{\"id\":1,\"method\":\"tools/list\"}\r",
        "\xef\xbb\xbf{\"id\":1,\"method\":\"tools/list\"}",
        "\r{\"id\":1,\"method\":\"tools/list\"}",
        R"({"id":1,"method":"tools/call","params":{"name":"list_tasks","arguments":{}}})",
        R"({"id":1,"method":"ping"})",
        R"({"id":1,"method":"resources/list"})",
        R"({"method":"notifications/cancelled","params":{"requestId":1}})",
        R"({"id":1,"method":"tools/list","params":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
    };
    for (const char* line : lines)
        EXPECT_EQ(kindName(classified(QByteArray(line)).kind), std::string("other")) << line;
}

// Random damage to real requests: whenever the front still answers a line itself, the server
// says exactly the same about it.
TEST_F(FrontTest, DamagedRequestsTheFrontAnswersGetTheServersBytes)
{
    // The last seed is a tools/call, which is the server's while intact. It counts just when
    // damage turns it into a line the front answers or stays silent on, such as broken JSON.
    const QByteArray seeds[] = {
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})",
        R"({"jsonrpc":"2.0","id":"x-2","method":"tools/list","params":{"cursor":"a\tb"}})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"id":-12,"method":"tools/list","params":[0.5,true,null,{"k":[]}]})",
        R"({"id":5,"method":"tools/call","params":{"name":"get_task","arguments":{"title":"x"}}})",
    };
    // Mostly characters that matter to JSON or occur in the method names, plus a control
    // character, the first byte of a two-byte UTF-8 sequence and a carriage return.
    static constexpr char alphabet[] = "{}[]\":,\\ \t0123456789-.eE+truefalsnidmethodx/\x01\xc3\r";
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    int answered = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray line = seeds[random.bounded(int(std::size(seeds)))];
        const int edits = 1 + random.bounded(3);
        for (int e = 0; e < edits && !line.isEmpty(); ++e) {
            const int at = random.bounded(int(line.size()));
            const char c = alphabet[random.bounded(int(sizeof alphabet - 1))];
            switch (random.bounded(4)) {
            case 0: line[at] = c; break;
            case 1: line.insert(at, c); break;
            case 2: line.remove(at, 1); break;
            default: {
                // Doubles a run of 1 to 24 bytes in place, which can produce repeated members or
                // brackets. The run is cut to what is left of the line: at position 45 of 50 it
                // has at most 5 bytes.
                const int length = 1 + random.bounded(int(qMin<qsizetype>(24, line.size() - at)));
                line.insert(at, line.mid(at, length));
            }
            }
        }
        const front::LineClass got = classified(line);
        if (got.kind == LineKind::other)
            continue;
        ++answered;
        ASSERT_EQ(frontReply(got), serverReply(line)) << line.constData();
    }
    // Lines classed as other are skipped without a check, so a front that left everything to the
    // server would pass unnoticed. More than 400 of the 4000 rounds must reach the comparison.
    EXPECT_GT(answered, 400) << "the damage left too few lines the front answers to prove anything";
}

enum class Delivery { whole, trickled };

// A whole session as the executable serves it (the front, handing over to the server) and as
// the server alone serves it, each in a fresh home with the clock pinned.
class FrontSessionTest : public FrontTest {
protected:
    struct Run {
        QByteArray out;
        QByteArray todos;
        bool handedOver = false;
    };

    Run run(const QByteArray& input, bool throughFront, Delivery delivery = Delivery::whole)
    {
        const QString runHome = home() + QStringLiteral("/run") + QString::number(++m_runs);
        EXPECT_TRUE(QDir().mkpath(runHome));
        // HOME and the values have to name the new folder before anything is served, as the tasks
        // are read back from the scheduler folder under it.
        qputenv("HOME", runHome.toUtf8());
        corvantis::mcp::initialiseValues(runHome);

        int in[2];
        EXPECT_EQ(::pipe(in), 0);
        const QString outPath = runHome + QStringLiteral("/out");
        const int out = ::open(QFile::encodeName(outPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A pipe holds a limited number of bytes, so a long input written from this thread would
        // block before serving had begun to read it.
        std::thread writer([&input, fd = in[1], delivery] {
            // Trickled bytes arrive in pieces that end inside lines, as a slow client sends them.
            const qsizetype step = delivery == Delivery::whole ? input.size() : 7;
            for (qsizetype at = 0; at < input.size(); at += step) {
                const qsizetype n = qMin(step, input.size() - at);
                // A write may take fewer bytes than asked. If it takes 4 of a 7-byte piece, the
                // next turn sends the other 3.
                for (qsizetype done = 0; done < n;) {
                    const ssize_t w = ::write(fd, input.constData() + at + done, static_cast<size_t>(n - done));
                    if (w <= 0)
                        break;
                    done += w;
                }
                if (delivery == Delivery::trickled)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ::close(fd);
        });
        Run result;
        if (throughFront) {
            // The callback is handed over with a plain pointer for its state, so its lambda
            // captures nothing and gets the two descriptors and the flag through this struct,
            // which lives until serve returns.
            struct Context {
                int in;
                int out;
                bool* handedOver;
            } context{in[0], out, &result.handedOver};
            front::serve(in[0], out, [](const CorvantisMcpHandover& h, void* c) {
                const auto* ctx = static_cast<Context*>(c);
                *ctx->handedOver = true;
                return corvantis::mcp::serveHandedOver(ctx->in, ctx->out, h);
            }, &context);
        } else {
            corvantis::mcp::serve(in[0], out);
        }
        // The server stops reading at the end of input; the writer may still be mid-sleep.
        readAllFrom(in[0]);
        // The writer must be finished before the read end closes, as writing to a pipe without a
        // reader raises SIGPIPE and would end the test process.
        writer.join();
        ::close(in[0]);
        ::close(out);
        QFile o(outPath);
        EXPECT_TRUE(o.open(QIODevice::ReadOnly));
        result.out = o.readAll();
        QFile t(runHome + QStringLiteral("/scheduler/todos.md"));
        if (t.open(QIODevice::ReadOnly))
            result.todos = t.readAll();
        return result;
    }

    int m_runs = 0;
};

QByteArray request(int id, const QByteArray& method, const QByteArray& params = {})
{
    QByteArray line = "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) + ",\"method\":\"" + method + "\"";
    if (!params.isEmpty())
        line += ",\"params\":" + params;
    // No line break is added here. Callers append it, which lets a session end in an unended line
    // or use CR LF.
    return line + "}";
}

// The client's name goes into the JSON as it is, so it must not contain anything that needs
// escaping. The same holds for the title in addTask.
QByteArray initialize(int id, const QByteArray& client)
{
    return request(id, "initialize", R"({"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":")" + client + R"(","version":"1"}})");
}

QByteArray addTask(int id, const QByteArray& title)
{
    return request(id, "tools/call", R"({"name":"add_task","arguments":{"title":")" + title + R"(","effort":"30m"}})");
}

struct SessionCase {
    const char* name;
    QByteArray input;
    bool handsOver;
};

TEST_F(FrontSessionTest, SessionsThroughTheFrontMatchTheServerAloneInOrderAndEffect)
{
    const QByteArray initialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
    // A request the front could answer, but too long for it to hold.
    const QByteArray big = request(8, "tools/list", R"({"pad":")" + QByteArray(front::kMaxUnendedLine + 4096, 'n') + R"("})");
    // classify calls a line with a trailing carriage return other, yet the CR LF session is
    // expected to stay with the front, so that character must be gone before a line is classified.
    // The last case exceeds kMaxUnendedLine with a tools/list, which shows that length alone
    // forces the handover.
    const SessionCase cases[] = {
        {"front only, last line unended", initialize(1, "claude-code") + "\n" + initialized + "\n" + request(2, "tools/list"), false},
        {"front only, CR LF and blank lines", initialize(1, "x") + "\r\n\r\n  \n" + request(2, "tools/list") + "\r\n", false},
        {"mixed", initialize(1, "codex-cli") + "\n" + initialized + "\n" + request(2, "tools/list") + "\n"
                      + addTask(3, "Write the proposal") + "\n" + request(4, "tools/list") + "\n" + request(5, "ping") + "\n"
                      + initialize(6, "cursor") + "\n" + addTask(7, "Review the draft") + "\n" + request(8, "tools/list") + "\n",
         true},
        {"the first line is the server's", request(1, "ping") + "\n" + initialize(2, "codex") + "\n" + addTask(3, "Call Ana") + "\n", true},
        {"handed over at the end of input", initialize(1, "codex") + "\n" + addTask(2, "Last line, unended"), true},
        {"a line too long to hold", initialize(1, "claude") + "\n" + big + "\n" + request(9, "tools/list") + "\n", true},
    };
    for (const SessionCase& c : cases) {
        for (const Delivery delivery : {Delivery::whole, Delivery::trickled}) {
            // Trickling sends 7 bytes and then pauses for 200 microseconds. At 100000 bytes that
            // is some 14286 pieces and nearly 3 seconds of pauses.
            if (delivery == Delivery::trickled && c.input.size() > 100000)
                continue;
            SCOPED_TRACE(std::string(c.name) + (delivery == Delivery::whole ? " (whole)" : " (trickled)"));
            const Run alone = run(c.input, false);
            const Run fronted = run(c.input, true, delivery);
            EXPECT_EQ(fronted.handedOver, c.handsOver);
            EXPECT_EQ(fronted.out, alone.out);
            EXPECT_EQ(fronted.todos, alone.todos);
            // Two empty outputs would also compare equal, so the reference run must have produced
            // something.
            EXPECT_FALSE(alone.out.isEmpty());
        }
    }
}

// The agent an `initialize` names signs the writes that follow, also when the front answered
// that `initialize` and the server only saw it replayed.
TEST_F(FrontSessionTest, TheAgentNamedBeforeTheHandoverSignsTheWrites)
{
    const Run fronted = run(initialize(1, "codex-cli") + "\n" + addTask(2, "Write the proposal") + "\n", true);
    EXPECT_TRUE(fronted.handedOver);
    EXPECT_TRUE(fronted.todos.contains("Write the proposal")) << fronted.todos.constData();
    EXPECT_TRUE(fronted.todos.contains("by: codex")) << fronted.todos.constData();
    const QList<QByteArray> replies = fronted.out.split('\n');
    // Two replies, each ending in a line break, split into three parts, the last one empty. A
    // second answer to the replayed initialize would make it four.
    ASSERT_EQ(replies.size(), 3) << fronted.out.left(300).constData();
    EXPECT_TRUE(replies[0].startsWith("{\"id\":1,")) << "the initialize reply comes once, from the front";
    EXPECT_TRUE(replies[1].startsWith("{\"id\":2,"));
}

// The built executable: a session mixing the front's requests with the server's is answered
// in order, the same as the server alone answers it.
TEST_F(FrontSessionTest, TheExecutableAnswersAMixedSessionLikeTheServer)
{
    const QByteArray input = initialize(1, "claude-code") + "\n" + request(2, "tools/list") + "\n"
                             + request(3, "tools/call", R"({"name":"get_task","arguments":{"title":"x"}})") + "\n"
                             + request(4, "tools/list") + "\n" + request(5, "ping") + "\n"
                             + request(6, "tools/call", R"({"name":"read_memory","arguments":{}})") + "\n"
                             + initialize(7, "codex");
    const Run alone = run(input, false);
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // run() has left HOME pointing at its own folder in this process, and the copied environment
    // carries that. The executable gets the fixture's home instead, where that run wrote no tasks.
    e.insert(QStringLiteral("HOME"), home());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(CORVANTIS_MCP_BINARY), QStringList());
    p.write(input);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(out, alone.out);
    // Seven requests, each with an id, give seven replies of one line, the last request included
    // although it has no line break.
    EXPECT_EQ(out.count('\n'), 7) << out.left(300).constData();
}

// The libraries the executable asks the loader for (its DT_NEEDED entries), read from its ELF
// file; nothing when it is no 64-bit ELF file this test can read.
QStringList neededLibraries(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray elf = f.readAll();
    // Gives a pointer to a range that lies wholly inside the file, or null, so that a cut-off file
    // ends in an empty result instead of a read past the end.
    auto at = [&](quint64 offset, quint64 size) { return offset + size <= quint64(elf.size()) ? elf.constData() + offset : nullptr; };
    Elf64_Ehdr header;
    if (!at(0, sizeof header))
        return {};
    // Copied rather than cast, as the file's bytes in memory need not be aligned for the ELF
    // structures.
    std::memcpy(&header, elf.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (int i = 0; i < header.e_phnum; ++i) {
        // The step from one header to the next is the size the file states, which may be larger
        // than the structure read here.
        const char* p = at(header.e_phoff + quint64(i) * header.e_phentsize, sizeof(Elf64_Phdr));
        if (!p)
            return {};
        std::memcpy(&segments[std::size_t(i)], p, sizeof(Elf64_Phdr));
    }
    // Addresses in the dynamic section are the loaded image's; the file offset is found through
    // the loaded segment that holds one.
    auto fileOffset = [&](quint64 address) -> quint64 {
        // With a segment at address 0x1000 and file offset 0x400, address 0x1010 is found at
        // 0x410. The test uses the size in the file, as the part of a segment beyond it has no
        // bytes there.
        for (const Elf64_Phdr& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
                return address - s.p_vaddr + s.p_offset;
        // An address in no segment maps to the end of the file, where the range check fails, so no
        // name is read from it.
        return quint64(elf.size());
    };
    QStringList needed;
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type != PT_DYNAMIC)
            continue;
        std::vector<Elf64_Dyn> entries(s.p_filesz / sizeof(Elf64_Dyn));
        if (!at(s.p_offset, entries.size() * sizeof(Elf64_Dyn)))
            return {};
        std::memcpy(entries.data(), elf.constData() + s.p_offset, entries.size() * sizeof(Elf64_Dyn));
        // The string table is looked up in a pass of its own, as its entry may come after the
        // DT_NEEDED entries, whose values are offsets into it.
        quint64 strings = 0;
        for (const Elf64_Dyn& d : entries)
            if (d.d_tag == DT_STRTAB)
                strings = fileOffset(d.d_un.d_ptr);
        for (const Elf64_Dyn& d : entries)
            if (d.d_tag == DT_NEEDED && at(strings + d.d_un.d_val, 1))
                needed << QString::fromLatin1(elf.constData() + strings + d.d_un.d_val);
    }
    return needed;
}

// Every start of the executable, a hook's above all, pays for each library it names: the
// front, hooks included, must need the C library alone (the C++ library comes with Qt, in the
// server module, when a request needs that).
TEST(FrontLinkTest, TheExecutableNeedsTheCLibraryAlone)
{
    // A file that cannot be read gives an empty list, which differs from the expected one, so the
    // test fails then too.
    EXPECT_EQ(neededLibraries(QStringLiteral(CORVANTIS_MCP_BINARY)), QStringList{QStringLiteral("libc.so.6")});
}

} // namespace
