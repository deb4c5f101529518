// The bytes a run reads, reached under other identities on Linux: a disk by
// another node or through a partition, a file through the loop devices over
// it, an image through the file system mounted from it, a disk that another
// run holds. The output never reaches them, and where that cannot be told,
// nothing is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "byte_model.h"
#include "e2e_fixture.h"
#include "loop_device.h"

namespace {

namespace fs = std::filesystem;

class Storage : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (OnWindows())
      GTEST_SKIP() << "Linux's own devices";
    if (geteuid() != 0 || access("/dev/loop-control", W_OK) != 0)
      GTEST_SKIP() << "needs root and loop devices";
    struct statvfs folder {};
    if (statvfs(dir.c_str(), &folder) != 0 || (folder.f_flag & ST_NODEV) != 0)
      GTEST_SKIP() << "no device nodes can be made in " << dir;
  }

  // The node in the test's folder, as a user might make it anywhere.
  bool Node(const std::string& name, dev_t device) { return MakeNode(Path(name), device); }

  void ExpectRefused(const RunResult& result) {
    ExpectFailure(result, "EInOutError: Access denied", 2);
  }
};

// Text of sentences, in lines, size bytes of it.
std::string Prose(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "the loop. it reads\r\nwhat is Here? ";
  text.resize(size);
  return text;
}

struct DiskCase {
  std::string name;
  std::string input;
  std::string output;
  bool refused;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class Disks : public Storage, public testing::WithParamInterface<DiskCase> {};

// The storage behind a disk's nodes is one, whatever node reaches it: the
// output never names the input's storage, or a part of it.
TEST_P(Disks, KeepTheInputsStorageOutOfTheOutput) {
  const std::string first(LoopDisk::Mebibyte, 'd');
  const std::string second = std::string(1000, 'p') + ". one\r\n" + std::string(1000, 'x');
  const std::string third(LoopDisk::Mebibyte, 't');
  Put("disk.img", first + second + std::string(LoopDisk::Mebibyte - second.size(), 'q') + third);
  const LoopDisk loop(Path("disk.img"));
  if (!loop.attached())
    GTEST_SKIP() << "no loop device with partitions could be set up";
  ASSERT_TRUE(Node("disk", loop.disk()) && Node("disk-again", loop.disk()) &&
              Node("part1", loop.partition(1)) && Node("part2", loop.partition(2)));
  const std::string before = Get("disk");

  const DiskCase& c = GetParam();
  const RunResult result = Run({c.input, c.output, "-U"});
  if (c.refused) {
    ExpectRefused(result);
    EXPECT_EQ(Get("disk"), before);
  } else {
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Get(c.output), model::Converted(Get(c.input), 'U'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, Disks,
    testing::Values(DiskCase{"TheSameNode", "disk", "disk", true},
                    DiskCase{"AnotherNodeOfTheDisk", "disk", "disk-again", true},
                    DiskCase{"TheSamePartition", "part1", "part1", true},
                    DiskCase{"PartitionIntoItsDisk", "part1", "disk", true},
                    DiskCase{"DiskIntoItsPartition", "disk", "part1", true},
                    DiskCase{"OnePartitionIntoAnother", "part1", "part2", false}),
    [](const auto& param) { return param.param.name; });

class LoopsOverAFile : public Storage, public testing::WithParamInterface<DiskCase> {};

// A loop device's bytes are a range of its file: the file and the loops
// over it, or over overlapping ranges of it, are one storage; loops over
// ranges apart are two.
TEST_P(LoopsOverAFile, ShareBytesWhereTheirRangesMeet) {
  constexpr long long Block = 4096;
  const std::string text = Prose(4 * Block);
  Put("img", text);
  const Loop whole(Path("img"));
  const Loop fromTheSecondBlock(Path("img"), Block);
  const Loop firstBlock(Path("img"), 0, Block);
  const Loop fromTheThirdBlock(Path("img"), 2 * Block);
  if (!whole.attached() || !fromTheSecondBlock.attached() || !firstBlock.attached() ||
      !fromTheThirdBlock.attached())
    GTEST_SKIP() << "no loop devices could be set up";
  ASSERT_TRUE(Node("whole", whole.device()) && Node("from4k", fromTheSecondBlock.device()) &&
              Node("first4k", firstBlock.device()) && Node("from8k", fromTheThirdBlock.device()));
  const Loop overTheLoop(Path("whole"));
  if (!overTheLoop.attached())
    GTEST_SKIP() << "no loop device over a loop device could be set up";
  ASSERT_TRUE(Node("over-whole", overTheLoop.device()));

  const DiskCase& c = GetParam();
  const RunResult result = Run({c.input, c.output, "-U"});
  if (c.refused) {
    ExpectRefused(result);
    EXPECT_EQ(Get("whole"), text);
  } else {
    EXPECT_EQ(result.status, 0) << result.error;
    // Each loop keeps its own cache of the file: the output is read through its own.
    EXPECT_EQ(Get(c.output).substr(0, Block), model::Converted(Get(c.input), 'U'));
    EXPECT_EQ(Get(c.input), text.substr(0, Block));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LoopsOverAFile,
    testing::Values(DiskCase{"FileIntoItsLoop", "img", "whole", true},
                    DiskCase{"LoopIntoItsFile", "whole", "img", true},
                    DiskCase{"LoopIntoAnOverlappingOne", "from4k", "whole", true},
                    DiskCase{"LoopIntoOneItOverlaps", "whole", "from4k", true},
                    DiskCase{"LoopOverALoopIntoIt", "over-whole", "whole", true},
                    DiskCase{"LoopIntoTheLoopOverIt", "whole", "over-whole", true},
                    DiskCase{"LoopOverALoopIntoTheFile", "over-whole", "img", true},
                    DiskCase{"LoopIntoOneOverAnotherRange", "first4k", "from8k", false}),
    [](const auto& param) { return param.param.name; });

struct MountedCase {
  std::string name;
  std::string input;
  std::string output;
  bool refused;
};

void PrintTo(const MountedCase& c, std::ostream* os) { *os << c.name; }

// An ext4 file system made in an image, on a loop device ("fsdisk"),
// mounted at "mnt", holding "mnt/in.txt".
class FileSystemImage : public Storage {
 protected:
  void SetUp() override {
    Storage::SetUp();
    if (IsSkipped())
      return;
    Put("fs.img", std::string(8 << 20, '\0'));
    const std::string make = "mkfs.ext4 -q -F " + Path("fs.img") + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
      GTEST_SKIP() << "mkfs.ext4 (e2fsprogs) is needed to make a file system";
    loop_ = std::make_unique<Loop>(Path("fs.img"));
    fs::create_directory(Path("mnt"));
    if (!loop_->attached() || !Node("fsdisk", loop_->device()) ||
        mount(Path("fsdisk").c_str(), Path("mnt").c_str(), "ext4", 0, nullptr) != 0)
      GTEST_SKIP() << "no file system could be mounted from a loop device";
    mounted_ = true;
    Put("mnt/in.txt", "hello. there");
    Put("elsewhere.txt", "hello. there");
  }
  void TearDown() override {
    if (mounted_)
      umount2(Path("mnt").c_str(), MNT_DETACH);
    loop_.reset();
    Storage::TearDown();
  }

 private:
  std::unique_ptr<Loop> loop_;
  bool mounted_ = false;
};

class MountedImage : public FileSystemImage, public testing::WithParamInterface<MountedCase> {};

// The image holds the file system's files, and the disk made of it holds
// them too: none of them is written from another, nor a file made in it.
TEST_P(MountedImage, HoldsTheFilesOnIt) {
  const MountedCase& c = GetParam();
  const auto imageSize = fs::file_size(Path("fs.img"));
  const RunResult result = Run({c.input, c.output, "-U"});
  if (c.refused) {
    ExpectRefused(result);
    EXPECT_EQ(fs::file_size(Path("fs.img")), imageSize);
    EXPECT_EQ(Get("mnt/in.txt"), "hello. there");
  } else {
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Get(c.output), "HELLO. THERE");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MountedImage,
    testing::Values(MountedCase{"AFileOnItIntoTheImage", "mnt/in.txt", "fs.img", true},
                    MountedCase{"TheImageIntoAFileOnIt", "fs.img", "mnt/in.txt", true},
                    MountedCase{"AFileOnItIntoItsDisk", "mnt/in.txt", "fsdisk", true},
                    MountedCase{"ItsDiskIntoAFileOnIt", "fsdisk", "mnt/in.txt", true},
                    MountedCase{"AFileElsewhereIntoItsDisk", "elsewhere.txt", "fsdisk", true},
                    MountedCase{"OneFileOnItIntoAnother", "mnt/in.txt", "mnt/out.txt", false},
                    MountedCase{"AFileOnItIntoAnotherFileSystem", "mnt/in.txt", "out.txt", false}),
    [](const auto& param) { return param.param.name; });

TEST_F(FileSystemImage, ItsDiskMakesNoNewFileOnIt) {
  ExpectRefused(Run({"fsdisk", "mnt/new.txt", "-U"}));
  EXPECT_FALSE(Exists(Path("mnt/new.txt")));
}

// Without /sys, a file on a loop device cannot be told apart from a file
// on another file system; within its own it can.
TEST_F(FileSystemImage, WithoutSysOnlyItsOwnFilesAreToldApart) {
  RunOptions options;
  options.directory = dir;
  options.withoutSys = true;
  options.arguments = {"mnt/in.txt", "out.txt", "-U"};
  ExpectRefused(RunProgram(options));
  EXPECT_EQ(Get("mnt/in.txt"), "hello. there");
  options.arguments = {"mnt/in.txt", "mnt/out.txt", "-U"};
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(Get("mnt/out.txt"), "HELLO. THERE");
}

struct BlindCase {
  std::string name;
  long long openFileLimit;
  bool withoutSys;
};

void PrintTo(const BlindCase& c, std::ostream* os) { *os << c.name; }

class Blind : public Storage, public testing::WithParamInterface<BlindCase> {
 protected:
  RunOptions Options() const {
    RunOptions options;
    options.directory = dir;
    options.openFileLimit = GetParam().openFileLimit;
    options.withoutSys = GetParam().withoutSys;
    return options;
  }
};

// Where what lies below a disk cannot be read, the run does not write it;
// two regular files of one file system need nothing of the kind.
TEST_P(Blind, RefusesWhatItCannotTellApart) {
  Put("disk.img", Prose(3 * LoopDisk::Mebibyte));
  const LoopDisk loop(Path("disk.img"));
  if (!loop.attached())
    GTEST_SKIP() << "no loop device with partitions could be set up";
  ASSERT_TRUE(Node("disk", loop.disk()) && Node("part1", loop.partition(1)));
  const std::string before = Get("disk");

  RunOptions options = Options();
  options.arguments = {"part1", "disk", "-U"};
  ExpectRefused(RunProgram(options));
  EXPECT_EQ(Get("disk"), before);

  Put("in.txt", "two files. one folder");
  options.arguments = {"in.txt", "out.txt", "-U"};
  const RunResult files = RunProgram(options);
  EXPECT_EQ(files.status, 0) << files.error;
  EXPECT_EQ(Get("out.txt"), "TWO FILES. ONE FOLDER");
}

INSTANTIATE_TEST_SUITE_P(Chains, Blind,
                         testing::Values(BlindCase{"NoDescriptorLeft", 5, false},
                                         BlindCase{"NoSys", -1, true}),
                         [](const auto& param) { return param.param.name; });

// An overlay of two folders, "lower" holding in.txt and "upper" holding
// up.txt, mounted at "merged".
class Overlay : public EndToEnd, public testing::WithParamInterface<DiskCase> {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (OnWindows() || geteuid() != 0)
      GTEST_SKIP() << "needs Linux and root";
    for (const char* folder : {"lower", "upper", "work", "merged"})
      fs::create_directory(Path(folder));
    Put("lower/in.txt", "from below. yes");
    Put("upper/up.txt", "from above. yes");
    const std::string layers =
        "lowerdir=" + Path("lower") + ",upperdir=" + Path("upper") + ",workdir=" + Path("work");
    if (mount("overlay", Path("merged").c_str(), "overlay", 0, layers.c_str()) != 0)
      GTEST_SKIP() << "no overlay could be mounted in " << dir;
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_)
      umount2(Path("merged").c_str(), MNT_DETACH);
    EndToEnd::TearDown();
  }

 private:
  bool mounted_ = false;
};

// A file on the overlay is its layer's file until it is copied up, and the
// upper one's after: the two are one, however named, but a lower file is
// not the copy that writing its merged name makes.
TEST_P(Overlay, KeepsALayersFileOutOfItsMergedName) {
  const DiskCase& c = GetParam();
  const std::string input = Get(c.input);
  const RunResult result = Run({c.input, c.output, "-U"});
  if (c.refused) {
    ExpectFailure(result, "EInOutError: Access denied", 2);
  } else {
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Get(c.output), model::Converted(input, 'U'));
  }
  EXPECT_EQ(Get("lower/in.txt"), "from below. yes");
  if (c.output != "merged/up.txt" && c.output != "upper/up.txt") {
    EXPECT_EQ(Get("upper/up.txt"), "from above. yes");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Overlay,
    testing::Values(DiskCase{"MergedIntoItsLowerFile", "merged/in.txt", "lower/in.txt", true},
                    DiskCase{"LowerFileIntoItsMergedName", "lower/in.txt", "merged/in.txt", false},
                    DiskCase{"MergedIntoItsUpperFile", "merged/up.txt", "upper/up.txt", true},
                    DiskCase{"UpperFileIntoItsMergedName", "upper/up.txt", "merged/up.txt", true},
                    DiskCase{"MergedIntoAFileElsewhere", "merged/in.txt", "out.txt", false}),
    [](const auto& param) { return param.param.name; });

struct TwoRunsCase {
  std::string name;
  bool firstWrites;  // else it reads
  std::string first;
  std::vector<std::string> second;
  bool refused;
};

void PrintTo(const TwoRunsCase& c, std::ostream* os) { *os << c.name; }

class TwoRunsOnADisk : public Storage, public testing::WithParamInterface<TwoRunsCase> {};

// Between runs a disk is kept as a file is: others may only read what a run
// reads, and nobody may open what it writes, by any node, through a
// partition or its disk; two partitions of one disk are two.
TEST_P(TwoRunsOnADisk, KeepToTheSharingRule) {
  const TwoRunsCase& c = GetParam();
  Put("disk.img", Prose(3 * LoopDisk::Mebibyte));
  const LoopDisk loop(Path("disk.img"));
  if (!loop.attached())
    GTEST_SKIP() << "no loop device with partitions could be set up";
  ASSERT_TRUE(Node("disk", loop.disk()) && Node("disk-again", loop.disk()) &&
              Node("part1", loop.partition(1)) && Node("part2", loop.partition(2)));
  Put("small.txt", "small");
  const std::string before = Get("disk");

  // The first run holds its disk: a reader blocks on making its output, the
  // FIFO, and a writer on reading its input, the FIFO.
  Fifo fifo(Path("pipe"));
  if (c.firstWrites)
    fifo.OpenBothWays();
  RunOptions options;
  options.directory = dir;
  options.arguments = c.firstWrites ? std::vector<std::string>{"pipe", c.first, "-U"}
                                    : std::vector<std::string>{c.first, "pipe", "-U"};
  const RunningProgram first = StartProgram(options);
  // A disk's lock between runs is on its directory under /sys.
  const dev_t held = c.first == "disk" ? loop.disk() : loop.partition(1);
  const std::string node =
      "/sys/dev/block/" + std::to_string(major(held)) + ":" + std::to_string(minor(held));
  EXPECT_TRUE(WaitUntil([&] { return HoldsFlock(node, c.firstWrites ? "WRITE" : "READ"); }))
      << "the first run never held " << c.first;

  std::vector<std::string> arguments = c.second;
  arguments.emplace_back("-U");
  const RunResult second = Run(arguments);
  if (c.refused) {
    ExpectRefused(second);
    EXPECT_EQ(Get("disk"), before);
  } else {
    EXPECT_EQ(second.status, 0) << second.error;
    const std::string converted = model::Converted(Get(c.second[0]), 'U');
    EXPECT_EQ(Get(c.second[1]).substr(0, converted.size()), converted);
  }
  kill(first.pid, SIGKILL);  // it has shown what it holds
  Finish(first);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, TwoRunsOnADisk,
    testing::Values(
        TwoRunsCase{"WriteTheDiskAnotherReads", false, "disk", {"small.txt", "disk"}, true},
        TwoRunsCase{"WriteItByAnotherNode", false, "disk", {"small.txt", "disk-again"}, true},
        TwoRunsCase{"WriteAPartitionOfIt", false, "disk", {"small.txt", "part1"}, true},
        TwoRunsCase{
            "WriteTheDiskOfAPartitionAnotherReads", false, "part1", {"small.txt", "disk"}, true},
        TwoRunsCase{"WriteAnotherPartition", false, "part1", {"small.txt", "part2"}, false},
        TwoRunsCase{"ReadTheDiskAnotherWrites", true, "disk", {"disk-again", "out.txt"}, true},
        TwoRunsCase{"ReadAPartitionOfIt", true, "disk", {"part2", "out.txt"}, true},
        TwoRunsCase{
            "ReadTheDiskOfAPartitionAnotherWrites", true, "part1", {"disk", "out.txt"}, true},
        TwoRunsCase{"ReadTheDiskAnotherReads", false, "disk", {"disk-again", "out.txt"}, false}),
    [](const auto& param) { return param.param.name; });

}  // namespace
