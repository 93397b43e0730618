/*
 * Runs the shared window-system contract against the simulated desktop, whose world is kept as
 * JSON in a file, then tests that world file on its own. SimBackend writes the described world to
 * a file in a fresh folder and gives the contract the window system of WorldServices built over
 * that file. The WorldFile tests check several things: every field round-trips through encode and
 * decode; missing or malformed files fail with their path and are left untouched; create never
 * overwrites; pending effects land by wall-clock time for any reader; a failed replace keeps the
 * old file; each access rereads the file; and concurrent writers under file locking lose nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

#include "platform/posix/posix_file_locking.h"
#include "support/failures.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"
#include "window_system_contract.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"
#include "windowsystem/sim/world_json.h"
#include "windowsystem/world/world_services.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::failureOf;
using ::testing::HasSubstr;

// The simulated desktop over a world file in a fresh folder, on the test's clock.
class SimBackend final : public testing::BackendUnderTest {
 public:
  // Constructing a WorldFile doesn't read the file, since the missing-file test only fails at
  // update. That is why file_ and services_ can be built in the initializer list before create
  // writes the world in the body.
  SimBackend(const World& world, Clock& clock)
      : file_(folder_ / "world.json", fileSystem_, locking_, clock), services_(file_) {
    WorldFile::create(file_.path(), world, fileSystem_, locking_);
  }
  WindowSystemControlling& windowSystem() override { return services_.windowSystem; }

 private:
  // Declared first, so it exists before file_ takes its path and is destroyed last, after
  // everything that refers to the file.
  testing::TemporaryFolder folder_;
  PosixFileSystem fileSystem_;
  PosixFileLocking locking_;
  // Must stay declared before services_, which is built from file_ in the initializer list.
  WorldFile file_;
  WorldServices services_;
};

}  // namespace

namespace testing {
// Default capabilities, so both the side-by-side world and the left-of-main world with per-display
// Desktops run against this backend.
STOWMERE_INSTANTIATE_WINDOW_SYSTEM_CONTRACT(Sim, contractFactory<SimBackend>("SimulatedDesktop"));
}  // namespace testing

namespace {

class WorldFileTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder;
  std::filesystem::path path = folder / "world.json";
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  VirtualClock clock;
};

// Every field is set away from its default: an injected failure count, a snap size, an ignored
// position, a move delay, denied automation, a desktop delay, a quit followed by a launch, and an
// event. A field dropped by either encode or decode then shows as an inequality.
TEST_F(WorldFileTest, EveryKeyOfTheDemoWorldSurvivesTheFile) {
  World world = demoWorld();
  world.failNext(WorldOperation::readSpaces, 2);
  world.window(101).snapSize = WindowSize{500, 400};
  world.window(102).position = FrameResponse::ignores;
  world.window(102).moveDelaySeconds = 1.5;
  world.finderAutomation = FinderAutomation::denied;
  world.desktopCreationDelaySeconds = 6;
  userQuitApplication(world, "com.apple.mail");
  userLaunchApplication(world, "com.apple.mail", clock.wallTime());  // a pending effect
  appendEvent(world, "wake", clock.wallTime());
  EXPECT_EQ(decodeWorld(encodeWorld(world)), world);
}

// The first update is the access that touches the file. The texts cover truncated JSON, the wrong
// top-level type, a foreign format tag, and a window lacking required keys; each must be reported
// as not a simulated desktop.
TEST_F(WorldFileTest, MissingOrMalformedFilesAreNamed) {
  WorldFile file(path, fileSystem, locking, clock);
  EXPECT_THAT(failureOf([&] { file.update([](World&) {}); }),
              HasSubstr("The simulated desktop “" + path.string() + "” doesn’t exist"));
  for (const char* text :
       {"{", "[]", R"({"format": "something-else", "version": 1})",
        R"({"format": "stowmere-simulated-desktop", "version": 1, "windows": [{"id": 1}]})"}) {
    testing::writeFile(path, text);
    EXPECT_THAT(failureOf([&] { file.update([](World&) {}); }),
                HasSubstr("“" + path.string() + "” is not a simulated desktop"))
        << text;
    // The failed update must neither rewrite nor remove the unreadable file.
    EXPECT_EQ(testing::readFile(path), text) << "a malformed file is left as it is";
  }
}

// Creating over any existing file fails with "already exists" and keeps its bytes.
TEST_F(WorldFileTest, CreateRefusesAnExistingFile) {
  testing::writeFile(path, "precious");
  EXPECT_THAT(failureOf([&] { WorldFile::create(path, emptyWorld(), fileSystem, locking); }),
              HasSubstr("already exists"));
  EXPECT_EQ(testing::readFile(path), "precious");
}

// The 2-second move delay turns moveWindowToSpace into a pending effect due two seconds later. A
// second WorldFile on the same path stands for another process: it sees nothing at first. After
// the clock advances 2s, its read applies the due effect and writes the result back.
TEST_F(WorldFileTest, EffectsDueByWallClockLandForTheNextReader) {
  World world = emptyWorld();
  const auto pid = world.applications[0].pid;
  world.addWindow(pid, "Home", world.desktop(world.displays[0].uuid, 1), {0, 0, 400, 300})
      .moveDelaySeconds = 2;
  const auto second = world.addDesktop(world.displays[0].uuid);
  WorldFile::create(path, world, fileSystem, locking);

  WorldFile writer(path, fileSystem, locking, clock);
  WorldWindowSystem(writer).moveWindowToSpace(101, second);
  // Another process, later: it sees the move once its time has come.
  WorldFile reader(path, fileSystem, locking, clock);
  WorldWindowSystem readerSystem(reader);
  EXPECT_FALSE(readerSystem.isWindowOnSpace(101, second));
  clock.advance(2s);
  EXPECT_TRUE(readerSystem.isWindowOnSpace(101, second));
  EXPECT_THAT(testing::readFile(path), ::testing::Not(HasSubstr("land-move")))
      << "the landed move was written back";
}

// The failure is injected at moveReplacing, the step that would put the temporary file in place of
// the world file. The update must throw SystemError, leave the previous bytes, and remove the
// temporary file.
TEST_F(WorldFileTest, FailedWriteLeavesThePreviousWorldIntact) {
  WorldFile::create(path, demoWorld(), fileSystem, locking);
  const auto before = testing::readFile(path);
  testing::FaultyFileSystem faulty;
  faulty.failNext(testing::FaultyFileSystem::Operation::moveReplacing);
  WorldFile file(path, faulty, locking, clock);
  EXPECT_THROW(file.update([](World& world) { userCloseWindow(world, 101); }), SystemError);
  EXPECT_EQ(testing::readFile(path), before);
  EXPECT_FALSE(std::filesystem::exists(folder / ".world.json.tmp"));
}

// Two reads must mean two readFile calls, with no answer served without reading. Reads create no
// file. One frame change yields exactly two writes, both atomicOnly, with no durable flush.
TEST_F(WorldFileTest, WritesOnlyChangesAndWithoutFlushing) {
  WorldFile::create(path, demoWorld(), fileSystem, locking);
  testing::FaultyFileSystem faulty;
  WorldFile file(path, faulty, locking, clock);
  WorldWindowSystem windowSystem(file);
  windowSystem.readWindows(std::nullopt);
  windowSystem.readWindowFrame(101);
  EXPECT_EQ(faulty.callCount(testing::FaultyFileSystem::Operation::readFile), 2)
      << "the file is read every time";
  EXPECT_EQ(faulty.callCount(testing::FaultyFileSystem::Operation::createFile), 0)
      << "nothing changed";

  windowSystem.setWindowFrame(101, 10, 40, 600, 400);
  EXPECT_THAT(faulty.writeDurabilities(),
              ElementsAre(WriteDurability::atomicOnly, WriteDurability::atomicOnly));
  EXPECT_EQ(decodeWorld(testing::readFile(path)).window(101).frame,
            (WindowFrame{10, 40, 600, 400}));
}

// Each WorldFile keeps the world it last read or wrote; a file another process replaced is
// read again, also when it has the same size and modification time as before.
TEST_F(WorldFileTest, KeptWorldsNeverHideAnotherProcesssChange) {
  WorldFile::create(path, demoWorld(), fileSystem, locking);
  WorldFile first(path, fileSystem, locking, clock), second(path, fileSystem, locking, clock);
  WorldWindowSystem firstSystem(first), secondSystem(second);
  const auto titleOf101 = [&](WorldWindowSystem& system) { return system.readWindow(101).title; };
  EXPECT_EQ(titleOf101(firstSystem), "Documents");
  EXPECT_EQ(titleOf101(secondSystem), "Documents");

  // A change written through one WorldFile is seen by the other at its next read, in both
  // directions.
  secondSystem.setWindowFrame(101, 10, 40, 600, 400);
  EXPECT_EQ(firstSystem.readWindowFrame(101), (WindowFrame{10, 40, 600, 400}));
  firstSystem.setWindowFrame(101, 20, 40, 600, 400);
  EXPECT_EQ(secondSystem.readWindowFrame(101), (WindowFrame{20, 40, 600, 400}));

  // A hand edit of the same length, with the old modification time put back.
  const auto modified = std::filesystem::last_write_time(path);
  auto text = testing::readFile(path);
  const auto title = text.find("\"Documents\"");
  ASSERT_NE(title, std::string::npos);
  // Offset +1 skips the opening quote, and 9 is the length of Documents, so the file keeps its
  // size.
  text.replace(title + 1, 9, "Dokuments");
  testing::writeFile(path, text);
  // Restoring the old modification time leaves neither size nor time to reveal the edit, yet both
  // WorldFiles must return the new title.
  std::filesystem::last_write_time(path, modified);
  EXPECT_EQ(titleOf101(firstSystem), "Dokuments");
  EXPECT_EQ(titleOf101(secondSystem), "Dokuments");
}

// inStoredPrecision must give what a reader decodes. The odd 1234567ns offset is below millisecond
// precision and nextPid is set behind the pids in use. The final inequality shows the conversion
// changed something, so the equality above isn't trivially true.
TEST_F(WorldFileTest, AWritersKeptWorldIsWhatReadersDecode) {
  World world = demoWorld();
  const auto oddTime = clock.wallTime() + 1234567ns;  // below the file's millisecond precision
  userQuitApplication(world, "com.apple.mail");
  userLaunchApplication(world, "com.apple.mail", oddTime);
  appendEvent(world, "wake", oddTime);
  world.nextPid = 1;  // behind the numbers in use
  EXPECT_EQ(inStoredPrecision(world), decodeWorld(encodeWorld(world)));
  EXPECT_NE(inStoredPrecision(world), world);
}

// Each thread has its own file system and locking objects and appends 15 events. A lost
// read-modify-write between them would leave fewer than 30.
TEST_F(WorldFileTest, ConcurrentWritersLoseNoChange) {
  WorldFile::create(path, emptyWorld(), fileSystem, locking);
  constexpr int perThread = 15;
  const auto work = [&] {
    PosixFileSystem ownFileSystem;
    PosixFileLocking ownLocking;
    WorldFile file(path, ownFileSystem, ownLocking, clock);
    for (int i = 0; i < perThread; ++i) {
      file.update([&](World& world) { appendEvent(world, "wake", clock.wallTime()); });
    }
  };
  std::thread first(work), second(work);
  first.join();
  second.join();
  EXPECT_EQ(decodeWorld(testing::readFile(path)).events.size(), 2u * perThread);
}

}  // namespace
}  // namespace stowmere
