// The one writer of the tools' files: what it never replaces, and how it writes through a symbolic link.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/tools/CliRun.h"
#include "tools/r318/OutputFile.h"

namespace r318cli {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public r318test::ScratchTest {
 protected:
  std::string refusal(const std::string& out, const std::vector<std::string>& inputs = {}) {
    try {
      writeFileAtomically(out, "new", inputs);
    } catch (const CliError& e) {
      return e.what();
    }
    return "(written)";
  }
};

TEST_F(OutputFileTest, NeverReplacesWhatARenameWouldDestroy) {
  std::ofstream(path("take.wav")) << "the only take";
  fs::create_hard_link(path("take.wav"), path("same.wav"));
  fs::create_symlink(path("take.wav"), path("link.wav"));
  std::ofstream(path("protected.wav")) << "keep";
  fs::permissions(path("protected.wav"), fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  fs::create_symlink(path("fifo"), path("link-to-fifo"));
  fs::create_directory(path("folder"));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string const pipeEnd = "/proc/self/fd/" + std::to_string(ends[1]);
  struct Case {
    std::string out;
    std::vector<std::string> inputs;
    const char* expected;
  };
  for (const auto& c :
       {Case{path("take.wav"), {path("take.wav")}, "is the same file as the input"},
        Case{path("same.wav"), {path("take.wav")}, "is the same file as the input"},
        Case{path("take.wav"), {path("link.wav")}, "is the same file as the input"},
        Case{path("link.wav"), {path("take.wav")}, "is the same file as the input"},
        Case{"/dev/null", {}, "is a device, not a file"},
        Case{pipeEnd, {}, "is a FIFO or socket"},  // as "/dev/stdout" into a pipe
        Case{path("link-to-fifo"), {}, "is a FIFO or socket"}, Case{path("fifo"), {}, "is a FIFO or socket"},
        Case{path("protected.wav"), {}, "is write-protected"}, Case{path("folder"), {}, "is a folder"}}) {
    std::string const message = refusal(c.out, c.inputs);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.out << ": " << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
  EXPECT_EQ(r318test::slurp(path("take.wav")), "the only take");
  EXPECT_EQ(r318test::slurp(path("protected.wav")), "keep");
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(filesInFolder().size(), 7u) << "no temporary file is left behind";
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(OutputFileTest, WritesThroughSymbolicLinksAndKeepsTheFilesPermissions) {
  fs::create_directory(path("takes"));
  std::ofstream(path("takes/take.wav")) << "old";
  fs::permissions(path("takes/take.wav"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("takes/take.wav", path("link.wav"));  // relative, as users make them
  fs::create_symlink("takes/new.wav", path("dangling.wav"));
  writeFileAtomically(path("link.wav"), "new");
  writeFileAtomically(path("dangling.wav"), "fresh");
  EXPECT_TRUE(fs::is_symlink(path("link.wav")));
  EXPECT_TRUE(fs::is_symlink(path("dangling.wav")));
  EXPECT_EQ(r318test::slurp(path("takes/take.wav")), "new");
  EXPECT_EQ(r318test::slurp(path("takes/new.wav")), "fresh");
  EXPECT_EQ(fs::status(path("takes/take.wav")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(r318test::slurp(path("link.wav")), "new");
}

TEST_F(OutputFileTest, AnUncommittedFileLeavesTheOldOneAndNoTrace) {
  std::ofstream(path("out.png")) << "good picture";
  {
    OutputFile out(path("out.png"));
    out.write("half a pic");
    EXPECT_EQ(fs::path(out.temporaryPath()).parent_path(), dir_);
  }
  EXPECT_EQ(r318test::slurp(path("out.png")), "good picture");
  EXPECT_EQ(filesInFolder(), std::vector<std::string>{"out.png"});
}

}  // namespace
}  // namespace r318cli
