// What the machine can do to a run on Linux: writes cut short, full
// devices, inputs that fail or are not files, odd names and huge inputs.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_model.h"
#include "e2e_fixture.h"

namespace {

namespace fs = std::filesystem;

class Faults : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (OnWindows())
      GTEST_SKIP() << "Linux's own faults";
  }
};

struct ShortWriteCase {
  std::string name;
  std::size_t inputSize;
  long long limit;  // bytes the output may take
  int frames;       // 3 inside the filter, 2 at the close in DoConvert
};

void PrintTo(const ShortWriteCase& c, std::ostream* os) { *os << c.name; }

class ShortWrite : public Faults, public testing::WithParamInterface<ShortWriteCase> {};

TEST_P(ShortWrite, KeepsExactlyWhatThePlatformAccepted) {
  const ShortWriteCase& c = GetParam();
  std::string input;
  for (std::size_t i = 0; i < c.inputSize; ++i) input += static_cast<char>("abc. XYZ\r\n"[i % 10]);
  Put("in.txt", input);
  RunOptions options;
  options.fileSizeLimit = c.limit;
  ExpectFailure(Run({"in.txt", "out.txt", "-U"}, options), "EInOutError: Disk Full", c.frames);
  EXPECT_EQ(Get("out.txt"),
            model::Converted(input, 'U').substr(0, static_cast<std::size_t>(c.limit)));
  EXPECT_EQ(Get("in.txt"), input);
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortWrite,
                         testing::Values(ShortWriteCase{"MidBlock", 5000, 1000, 3},
                                         ShortWriteCase{"OnABlockEdge", 5000, 768, 3},
                                         ShortWriteCase{"NothingAccepted", 5000, 0, 3},
                                         ShortWriteCase{"OnlyTheLastWriteAtClose", 1000, 900, 2},
                                         ShortWriteCase{"NothingAtClose", 1000, 768, 2}),
                         [](const auto& param) { return param.param.name; });

struct CallFailureCase {
  std::string name;
  std::vector<std::string> arguments;
  RunOptions options;
  std::string message;
  int frames;
};

void PrintTo(const CallFailureCase& c, std::ostream* os) { *os << c.name; }

class CallFailure : public Faults, public testing::WithParamInterface<CallFailureCase> {};

TEST_P(CallFailure, IsReportedAndConvertsNothing) {
  const CallFailureCase& c = GetParam();
  const std::string input = std::string(300, 'i') + ". end";
  Put("in.txt", input);
  ExpectFailure(Run(c.arguments, c.options), c.message, c.frames);
  EXPECT_EQ(Get("out.txt"), "");
  EXPECT_EQ(Get("in.txt"), input);
}

RunOptions OpenFileLimit(long long limit) {
  RunOptions options;
  options.openFileLimit = limit;
  options.environment = {SanitizerOptions("detect_leaks=0")};  // the leak check needs a descriptor
  return options;
}

const std::vector<std::string> InToOut = {"in.txt", "out.txt", "-U"};
const std::string UnlistedError = "EInOutError: Unknown Run-Time error : 162";

INSTANTIATE_TEST_SUITE_P(
    Errno, CallFailure,
    testing::Values(
        // The loader and the input take the one descriptor left after 0 to 2.
        CallFailureCase{"TooManyOpenFiles", InToOut, OpenFileLimit(4),
                        "EInOutError: Too many open files", 2},
        // Without a descriptor there is no looking for the directory either.
        CallFailureCase{"TooManyOpenFilesInAMissingDirectory",
                        {"in.txt", "nodir/out.txt", "-U"},
                        OpenFileLimit(4),
                        "EInOutError: Too many open files",
                        2},
        CallFailureCase{"FileTableFull", InToOut, FailingCall("open", ENFILE, "in.txt"),
                        "EInOutError: Too many open files", 2},
        CallFailureCase{"OutputNotPermitted", InToOut, FailingCall("open", EPERM, "out.txt"),
                        "EInOutError: Access denied", 2},
        CallFailureCase{"NoInodeLeftForTheOutput", InToOut, FailingCall("open", ENOSPC, "out.txt"),
                        "EInOutError: Disk Full", 2},
        CallFailureCase{"ReadOnlyFileSystem", InToOut, FailingCall("open", EROFS, "out.txt"),
                        "EInOutError: Unknown Run-Time error : 150", 2},
        CallFailureCase{"OutOfMemoryOpening", InToOut, FailingCall("open", ENOMEM, "in.txt"),
                        "EOutOfMemory: Out of memory", 2},
        CallFailureCase{"OutOfMemoryReading", InToOut, FailingCall("read", ENOMEM, "in.txt"),
                        "EOutOfMemory: Out of memory", 3},
        CallFailureCase{"UnlistedCreating", InToOut, FailingCall("open", EPROTO, "out.txt"),
                        UnlistedError, 2},
        CallFailureCase{"UnlistedReading", InToOut, FailingCall("read", EPROTO, "in.txt"),
                        UnlistedError, 3}),
    [](const auto& param) { return param.param.name; });

// A close of the output that fails, as on NFS when its last write-back
// does, fails the run after every byte was handed over.
TEST_F(Faults, FailedCloseOfTheOutputIsReported) {
  const std::string input = std::string(300, 'i') + ". end";
  Put("in.txt", input);
  ExpectFailure(Run(InToOut, FailingCall("close", EIO, "out.txt")), UnlistedError, 2);
  EXPECT_EQ(Get("out.txt"), model::Converted(input, 'U'));
}

// chattr +i, where the file system has the flag and the test may set it.
class Immutable {
 public:
  explicit Immutable(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    set_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0 && Set(flags_ | FS_IMMUTABLE_FL);
  }
  ~Immutable() {
    if (set_)
      Set(flags_);
    if (fd_ >= 0)
      close(fd_);
  }
  bool set() const { return set_; }

 private:
  bool Set(int flags) { return ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0; }
  int fd_;
  int flags_ = 0;
  bool set_ = false;
};

TEST_F(Faults, ImmutableOutputIsRefused) {
  Put("in.txt", "new");
  Put("out.txt", "old");
  const Immutable immutable(Path("out.txt"));
  if (!immutable.set())
    GTEST_SKIP() << "the immutable flag needs root and a file system that has it";
  ExpectFailure(Run(InToOut), "EInOutError: Access denied", 2);
  EXPECT_EQ(Get("out.txt"), "old");
}

TEST_F(Faults, NullDeviceAsBothInputAndOutput) {
  const RunResult result = Run({"/dev/null", "/dev/null", "-U"});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
}

// Only a regular file is emptied, and so only it takes the run's time.
TEST_F(Faults, DeviceOutputKeepsItsTimes) {
  struct stat before {
  }, after{};
  ASSERT_EQ(stat("/dev/null", &before), 0);
  Put("in.txt", "");
  EXPECT_EQ(Run({"in.txt", "/dev/null", "-U"}).status, 0);
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(Faults, FullDeviceInEveryMode) {
  Put("small.txt", "a. b");
  Put("big.txt", std::string(3000, 'q'));
  for (const std::string mode : {"-C", "-R", "-U"}) {
    ExpectFailure(Run({"small.txt", "/dev/full", mode}), "EInOutError: Disk Full", 2);
    ExpectFailure(Run({"big.txt", "/dev/full", mode}), "EInOutError: Disk Full", 3);
  }
}

TEST_F(Faults, InputThatFailsToReadIsReportedFromTheFilter) {
  // Reading a process's memory at address 0 fails with EIO.
  ExpectFailure(Run({"/proc/self/mem", "out.txt", "-U"}),
                "EInOutError: Unknown Run-Time error : 162", 3);
  EXPECT_EQ(Get("out.txt"), "");
}

struct FoundFile {
  ino_t inode = 0;
  std::string path;
};

// The readable small file under directory, off the file system device, with
// the lowest inode number above the given one.
void FindLowestInodeAbove(const std::string& directory, ino_t above, dev_t device, int depth,
                          FoundFile& found) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr)
    return;
  // One thread reads the listing, and readdir_r is deprecated.
  // cppcheck-suppress readdirCalled
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    const std::string path = directory + "/" + name;
    if (entry->d_type == DT_DIR && depth > 0 && name != "." && name != "..")
      FindLowestInodeAbove(path, above, device, depth - 1, found);
    if (entry->d_type != DT_REG || entry->d_ino <= above ||
        (found.inode != 0 && entry->d_ino >= found.inode))
      continue;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && status.st_ino == entry->d_ino &&
        status.st_dev != device && status.st_size < 65536 && access(path.c_str(), R_OK) == 0)
      found = {status.st_ino, path};
  }
  closedir(listing);
}

// tmpfs numbers its files one after the other, so new files in directory
// reach the number unless another process takes it first.
std::string CreateWithInode(const std::string& directory, ino_t inode) {
  for (int i = 0; i < 100000; ++i) {
    const std::string path = directory + "/" + std::to_string(i);
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0)
      return "";
    close(fd);
    if (status.st_ino == inode)
      return path;
    unlink(path.c_str());
    if (status.st_ino > inode)
      return "";
  }
  return "";
}

struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() {
    if (!path.empty())
      fs::remove_all(path);
  }
};

TEST_F(Faults, SameInodeNumberOnAnotherFileSystemIsAnotherFile) {
  struct statfs shm {};
  if (statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC)
    GTEST_SKIP() << "needs /dev/shm on tmpfs";
  RemovedAtEnd scratch{"/dev/shm/textconv-e2e-XXXXXX"};
  ASSERT_NE(mkdtemp(scratch.path.data()), nullptr);
  struct stat directory {};
  ASSERT_EQ(stat(scratch.path.c_str(), &directory), 0);
  // A file elsewhere whose number tmpfs has not handed out yet.
  FoundFile input;
  for (const std::string root : {"/etc", "/usr"})
    FindLowestInodeAbove(root, directory.st_ino, directory.st_dev, 4, input);
  if (input.inode == 0 || input.inode - directory.st_ino > 100000)
    GTEST_SKIP() << "no file outside tmpfs has an inode number tmpfs will reach soon (above "
                 << directory.st_ino << ")";
  const std::string output = CreateWithInode(scratch.path, input.inode);
  if (output.empty())
    GTEST_SKIP() << "another process took inode number " << input.inode << " on /dev/shm first";

  const RunResult result = Run({input.path, output, "-U"});
  EXPECT_EQ(result.status, 0) << input.path << " and " << output << ": " << result.error;
  const std::string text = ReadFile(input.path);
  EXPECT_EQ(ReadFile(output), model::Converted(text, 'U'));
}

// The program is shown the input's inode number for its output, so the
// device alone tells the two apart.
TEST_F(Faults, SameInodeNumberOnAnotherDeviceConverts) {
  RemovedAtEnd scratch{"/dev/shm/textconv-e2e-XXXXXX"};
  if (mkdtemp(scratch.path.data()) == nullptr)
    GTEST_SKIP() << "needs a writable /dev/shm";
  Put("in.txt", "abc");
  struct stat here {
  }, there{};
  ASSERT_EQ(stat(dir.c_str(), &here), 0);
  ASSERT_EQ(stat(scratch.path.c_str(), &there), 0);
  if (here.st_dev == there.st_dev)
    GTEST_SKIP() << dir << " and /dev/shm are on one file system";
  const auto sameInode = [&](const std::string& output) {
    RunOptions options = FailingCall("inode", 0, output);
    options.environment.push_back("FAIL_INODE_OF=" + Path("in.txt"));
    return Run({"in.txt", output, "-U"}, options);
  };
  ExpectFailure(sameInode("out.txt"), "EInOutError: Access denied", 2);
  const std::string elsewhere = scratch.path + "/out.txt";
  const RunResult result = sameInode(elsewhere);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(ReadFile(elsewhere), "ABC");
}

TEST_F(Faults, InputFromAFifo) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  RunOptions options;
  options.arguments = {"pipe", "out.txt", "-C"};
  options.directory = dir;
  const RunningProgram program = StartProgram(options);
  // Opened without blocking, so that a run that never opens its end fails
  // the test rather than holding it for ever.
  int fd = -1;
  const bool opened = WaitUntil([&] {
    fd = open(Path("pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0;
  });
  EXPECT_TRUE(opened) << "the program never opened the FIFO to read it";
  if (opened) {
    const std::string text = std::string(1000, 'x') +
                             ". end\x1A"
                             "ignored";
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  const RunResult result = Finish(program);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("out.txt"), "X" + std::string(999, 'x') + ". End");
}

TEST_F(Faults, EmptyFileGivesEmptyOutputInEveryMode) {
  Put("empty.txt", "");
  for (const std::string mode : {"-C", "-R", "-U"}) {
    Put("out.txt", "old");
    EXPECT_EQ(Run({"empty.txt", "out.txt", mode}).status, 0);
    EXPECT_EQ(Get("out.txt"), "");
  }
}

TEST_F(Faults, OddNamesWork) {
  const std::vector<std::string> names = {
      "with space.txt", "./-leading-dash.txt", "caf\xC3\xA9-\xE9\xFF.txt",
      std::string(255, 'n'),  // the longest name a Linux directory takes
  };
  for (const std::string& name : names) {
    Put(name, "odd");
    const std::string out = name + ".out";
    const RunResult result =
        Run({name, out.substr(0, 2) == "./" ? out : "o-" + out.substr(0, 200), "-U"});
    EXPECT_EQ(result.status, 0) << name << ": " << result.error;
  }
  EXPECT_EQ(Get("./-leading-dash.txt.out"), "ODD");
  EXPECT_EQ(Get("o-caf\xC3\xA9-\xE9\xFF.txt.out"), "ODD");
}

TEST_F(Faults, SparseInputPastFourGibibytesIsReadToItsEnd) {
  const unsigned long long size = (4ULL << 30) + 300;
  Put("sparse.bin", "");
  fs::resize_file(Path("sparse.bin"), size);
  RunOptions options;
  options.countOutput = true;
  // 16 million reads and writes: under qemu-sparc64 that takes up to 20
  // minutes, as sparc's PLT shares a page with the streams, and qemu
  // translates it anew after each write there.
  options.patience = std::chrono::minutes(40);
  const RunResult result = Run({"sparse.bin", "/dev/stdout", "-U"}, options);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.outputBytes, size);
}

}  // namespace
