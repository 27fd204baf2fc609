// Presets: stored under the names typed (any text), replaced in place, chosen into the driver
// state without touching the registry until OK, refused when they are not a block of this
// driver, listed in the registry's stable order, kept across processes, and never damaged by
// a process killed while storing.
#include "plugin/upresets.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/window_script.h"
#include "plugin/driver_data.h"
#include "plugin/upluginform.h"
#include "profiles/upaths.h"
#include "tests/plugin/settings_link_form.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Copies the whole memory of the block, so a comparison covers every byte of it and not just the
// fields a test happens to name. A field added to the block later is compared without a change
// here.
std::vector<uint8_t> BytesOf(const TDriverData& d) {
  const auto* p = reinterpret_cast<const uint8_t*>(&d);
  return std::vector<uint8_t>(p, p + sizeof d);
}

// A usable block that differs from the defaults in many places.
TDriverData Banner720() {
  TDriverData d;
  // The reset comes before the assignments because it would overwrite them. Fields not named below
  // keep their defaults, among them Model and BlockSize, which must stay as they are for the block
  // to be accepted when it is loaded.
  ResetDriverData(d);
  d.XResolution = d.YResolution = 720;
  d.PassCount = 8;
  d.InkSet = 3;
  d.DotStyle = 2;
  d.RollMedia = 1;
  d.Wide42 = 1;
  d.MediaWidth = 1066.0f;
  d.DitherMethod = 2;
  d.ProfilePath.assign("/profiles/banner.icc");
  d.OutputFile.assign("/tmp/banner.prn");
  d.PrinterIndex = 2;
  return d;
}

// Registry and dialog are made on first use, so a test can first fill data, store presets or fork.
// The moment of the first Dialog() call matters: the preset list is read then, and presets written
// later do not appear in it.
class PresetTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDriverData(data); }

  std::string DatabasePath() const { return env.home() + "registry.db"; }
  TRegistry& Registry() {
    if (!registry) registry = std::make_unique<TRegistry>(DatabasePath());
    return *registry;
  }
  // The settings dialog stand-in, created as the dialog is (the preset list read then).
  test::TSettingsStandIn& Dialog() {
    if (!dialog) dialog = std::make_unique<test::TSettingsStandIn>(data, Registry());
    return *dialog;
  }
  // Stores through the store button, answering the name box with `name`.
  void StoreAs(const std::string& name) {
    // The answer has to be queued before the click, because the name box is opened and answered
    // inside Click() and there is no later moment to supply it.
    session.Renderer().AnswerInput(name);
    Dialog().SpeedButton1->Click();
  }
  std::vector<std::string> ComboItems() { return Dialog().comboPreset->Items(); }
  std::string Selected() {
    // No selection gives the empty string, so a test can compare the result without reading
    // Items() at index -1.
    TComboBox* c = Dialog().comboPreset;
    return c->ItemIndex() < 0 ? std::string() : c->Items()[c->ItemIndex()];
  }

  // Members are destroyed in reverse order, and this order relies on it: the dialog goes before
  // the registry and the data it was given, and the environment, whose home folder holds
  // registry.db, goes last.
  test::IsolatedEnvironment env;
  THeadlessSession session;
  TDriverData data;
  std::unique_ptr<TRegistry> registry;
  std::unique_ptr<test::TSettingsStandIn> dialog;
};

TEST_F(PresetTest, StoreAsksForANameAndWritesTheWholeBlockUnderIt) {
  data = Banner720();
  // The store takes the controls into data before it writes. The controls must therefore show the
  // new data first, or their old values would go back over it.
  Dialog().Refresh();
  // A control the store reads: the stored preset must carry it, so the dialog was stored first.
  Dialog().custom->CheckBox1->SetChecked(true);
  StoreAs("Banner 720");

  ASSERT_EQ(session.Renderer().Inputs().size(), 1u);
  const TInputRequest& asked = session.Renderer().Inputs()[0].Request;
  EXPECT_EQ(asked.Caption, "Remember Printer Settings");
  EXPECT_EQ(asked.Prompt, "Select a name to describe the current printer settings");
  EXPECT_EQ(asked.Value, "");  // nothing selected: no default name
  EXPECT_EQ(ComboItems(), std::vector<std::string>{"Banner 720"});
  EXPECT_EQ(Selected(), "Banner 720");
  EXPECT_EQ(session.Renderer().BeepCount(), 1);
  // CheckBox1 was set only in the control. Finding it in data shows that the store took the dialog
  // over first, and the byte comparison below then proves that the same value reached the
  // registry.
  EXPECT_EQ(data.Unidirectional, 1);

  // Key and size are written out here instead of taken from PresetKey() and sizeof. A changed path
  // or block layout fails this test, where otherwise presets that users already have would
  // silently stop being found or accepted.
  const auto stored = Registry().ReadBinary("\\software\\Quillmont\\VU2_130", "Banner 720");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 2240u);
  EXPECT_EQ(*stored, BytesOf(data));
  EXPECT_EQ(Dialog().SpeedButton1->Hint(), "Store Current Settings");
  EXPECT_EQ(Dialog().SpeedButton9->Hint(), "Remove Current Settings from list.");
}

TEST_F(PresetTest, StoringUnderAnExistingNameReplacesItWithoutASecondEntry) {
  StoreAs("Banner 720");
  StoreAs("Proof");
  data = Banner720();
  Dialog().Refresh();
  struct Case {
    const char* typed;
    const char* listed;  // the registry keeps the first spelling
  };
  // The second case differs from the stored name only in upper and lower case. It must hit the
  // same entry, and both the list and the registry go on showing "Banner 720".
  for (const Case& c : {Case{"Banner 720", "Banner 720"}, Case{"BANNER 720", "Banner 720"}}) {
    SCOPED_TRACE(c.typed);
    // Makes the block differ in each round: PassCount starts at 8, so 9 is stored first and 10
    // second. A store that wrote nothing would leave the previous block and fail the byte
    // comparison.
    data.PassCount += 1;
    Dialog().Refresh();
    StoreAs(c.typed);
    EXPECT_EQ(ComboItems(), (std::vector<std::string>{"Banner 720", "Proof"}));
    EXPECT_EQ(Selected(), c.listed);
    EXPECT_EQ(PresetNames(Registry()), (std::vector<std::string>{"Banner 720", "Proof"}));
    const auto stored = ReadPreset(Registry(), "Banner 720");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(BytesOf(*stored), BytesOf(data));
  }
  // The selected preset's name is the next store's default.
  StoreAs("Proof");
  // The request holds what the name box showed when it opened, not the answer "Proof". The last
  // store in the loop was typed as "BANNER 720", yet the default is the listed spelling, since it
  // comes from the selection.
  EXPECT_EQ(session.Renderer().Inputs().back().Request.Value, "Banner 720");
}

TEST_F(PresetTest, CancelOrAnEmptyNameStoresNothing) {
  Dialog();
  // An optional without a value stands for Cancel, and one holding "" for OK with nothing typed.
  // The two take different ways out of the name box but must have the same result.
  for (const std::optional<std::string>& answer : {std::optional<std::string>(), {""}}) {
    SCOPED_TRACE(answer ? "empty name" : "cancelled");
    session.Renderer().AnswerInput(answer);
    Dialog().SpeedButton1->Click();
    EXPECT_TRUE(ComboItems().empty());
    EXPECT_TRUE(PresetNames(Registry()).empty());
    // The name is settled before anything else happens, so a store without a name must not even
    // take the controls into data.
    EXPECT_EQ(Dialog().Stores, 0);
    EXPECT_EQ(session.Renderer().BeepCount(), 0);
  }
}

TEST_F(PresetTest, AnyNameStoresAndLoadsBackExactlyAsTyped) {
  // Each name strains a different step: quotes and SQL text in a statement, backslashes next to
  // the separator of key paths, UTF-8 beyond ASCII, spaces that trimming would lose, and percent
  // signs in a format string.
  const std::vector<std::string> names = {
      "Quote \"big\" 'small'", "back\\slash\\\\double",         "Größe – Überformat Ω",
      "日本語の設定",          "'); DROP TABLE reg_values; --", "  spaces around  ",
      "percent %s %d",
  };
  // PassCount marks each preset with its own number, 10 to 16 for the seven names. The loop that
  // reads them back counts from 10 again in the same order, so two presets exchanged or merged
  // would be noticed.
  int32_t passes = 10;
  for (const std::string& name : names) {
    data.PassCount = passes++;
    Dialog().Refresh();
    StoreAs(name);
  }
  EXPECT_EQ(ComboItems(), names);
  // A second registry object on the same file (another process would see the same).
  TRegistry other(DatabasePath());
  EXPECT_EQ(PresetNames(other), names);
  passes = 10;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto preset = ReadPreset(other, name);
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(preset->PassCount, passes++);
  }
}

TEST_F(PresetTest, ChoosingLoadsThePresetAndCancelLeavesTheRegistryAlone) {
  // The saved driver state and a stored preset that differs from it.
  TDriverData saved;
  ResetDriverData(saved);
  SaveDriverState(Registry(), saved);
  WritePreset(Registry(), "Banner 720", Banner720());
  data = saved;

  // The script is only queued here and runs inside ShowModal(). An ASSERT that fails in it leaves
  // the lambda and not the test, so the expectations after ShowModal() are still evaluated.
  session.Renderer().ScriptModal("fsettings", [&](TForm&) {
    ASSERT_TRUE(Dialog().comboPreset->UserSelect(0));
    // The dialog shows the preset at once.
    EXPECT_EQ(Dialog().custom->SpinEdit2->Value(), 8);
    EXPECT_TRUE(Dialog().custom->ris42->Checked());
    EXPECT_TRUE(Dialog().Button6->UserClick());
  });
  EXPECT_EQ(Dialog().ShowModal(), mrCancel);

  // Choosing writes straight into data, and Cancel does not take that back. What Cancel protects
  // is the driver state in the registry, which is why both are compared.
  EXPECT_EQ(BytesOf(data), BytesOf(Banner720()));  // in memory
  TDriverData state;
  ASSERT_TRUE(LoadDriverState(Registry(), state));
  EXPECT_EQ(BytesOf(state), BytesOf(saved));  // not in the registry
  EXPECT_EQ(BytesOf(*ReadPreset(Registry(), "Banner 720")), BytesOf(Banner720()));

  // OK stores it as the driver state.
  dialog.reset();
  // The dialog is created anew for the second run, while data still holds the banner block from
  // the first. Only the registry can show what OK did, so the state is loaded from there.
  session.Renderer().ScriptModal("fsettings", [&](TForm&) {
    Dialog().comboPreset->UserSelect(0);
    Dialog().Button5->UserClick();
  });
  EXPECT_EQ(Dialog().ShowModal(), mrOk);
  ASSERT_TRUE(LoadDriverState(Registry(), state));
  EXPECT_EQ(state.PassCount, 8);
  EXPECT_EQ(state.MediaWidth, 1066.0f);
}

TEST_F(PresetTest, APresetThatIsNotABlockOfThisDriverLeavesTheSettings) {
  const TDriverData good = Banner720();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  const std::vector<uint8_t> full = BytesOf(good);
  // One byte less and, below, one byte more than the 2240 of a full block. Every other byte is
  // valid, so the length alone has to cause the refusal.
  cases.push_back({"2239 bytes", {full.begin(), full.end() - 1}});
  std::vector<uint8_t> longer = full;
  longer.push_back(0);
  cases.push_back({"2241 bytes", longer});
  cases.push_back({"empty", {}});
  TDriverData other = good;
  other.Model.assign("VU2_131");
  cases.push_back({"another model", BytesOf(other)});
  other = good;
  // The trailing space makes this a test of exact comparison: a check that only looked at the
  // first seven characters would accept the model.
  other.Model.assign("VU2_130 ");
  cases.push_back({"a longer model", BytesOf(other)});
  other = good;
  // The value is still 2240 bytes long but states another size in its own field, so the length
  // check does not catch it and the field has to be checked as well.
  other.BlockSize = 2239;
  cases.push_back({"another block size", BytesOf(other)});
  other = good;
  other.DitherMethod = 77;
  cases.push_back({"a damaged field", BytesOf(other)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written as raw bytes under the preset key, because WritePreset takes a TDriverData and could
    // not produce the short, long and empty values.
    Registry().WriteBinary(PresetKey(), c.what, c.bytes.data(), c.bytes.size());
  }
  Registry().WriteString(PresetKey(), "a text value", "VU2_130");
  // Added after the writing loop, so that loop does not replace the text with an empty binary
  // value. The entry only makes the choosing loop below visit this name too.
  cases.push_back({"a text value", {}});
  Dialog();
  ResetDriverData(data);
  const std::vector<uint8_t> before = BytesOf(data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int index = FindPresetItem(*Dialog().comboPreset, c.what);
    ASSERT_GE(index, 0);
    const int refreshes = Dialog().Refreshes;
    ASSERT_TRUE(Dialog().comboPreset->UserSelect(index));
    EXPECT_EQ(BytesOf(data), before);
    // A refused preset still refreshes the dialog exactly once, although data has not changed.
    EXPECT_EQ(Dialog().Refreshes, refreshes + 1);
  }
  // The good block of the same list is taken.
  WritePreset(Registry(), "good", good);
  // The list was read when the old dialog was created and does not contain "good", so a new dialog
  // is needed. This last case shows that the refusals above do not come from refusing everything.
  dialog.reset();
  Dialog().comboPreset->UserSelect(FindPresetItem(*Dialog().comboPreset, "good"));
  EXPECT_EQ(BytesOf(data), BytesOf(good));
}

TEST_F(PresetTest, DeleteAsksAndRemovesOnlyWhenNotRefused) {
  WritePreset(Registry(), "Banner 720", Banner720());
  WritePreset(Registry(), "Proof", data);
  Dialog().comboPreset->SetItemIndex(-1);
  Dialog().SpeedButton9->Click();  // nothing selected: no question
  EXPECT_TRUE(session.Renderer().Messages().empty());

  Dialog().comboPreset->SetItemIndex(0);
  session.Renderer().AnswerMessage(mrNo);
  Dialog().SpeedButton9->Click();
  ASSERT_EQ(session.Renderer().Messages().size(), 1u);
  const TMessageRequest& asked = session.Renderer().Messages()[0].Request;
  EXPECT_EQ(asked.Text, "Delete Preset setting for Banner 720");
  EXPECT_EQ(asked.Type, mtConfirmation);
  EXPECT_EQ(asked.Buttons, mbYesNo);
  EXPECT_EQ(ComboItems(), (std::vector<std::string>{"Banner 720", "Proof"}));
  EXPECT_EQ(PresetNames(Registry()).size(), 2u);
  EXPECT_EQ(session.Renderer().BeepCount(), 0);

  session.Renderer().AnswerMessage(mrYes);
  // No new selection is needed: after the No, index 0 is still selected, so this click asks about
  // "Banner 720" again. The single beep at the end belongs to this deletion, as the refused one
  // was silent.
  Dialog().SpeedButton9->Click();
  EXPECT_EQ(ComboItems(), std::vector<std::string>{"Proof"});
  EXPECT_EQ(PresetNames(Registry()), std::vector<std::string>{"Proof"});
  EXPECT_EQ(session.Renderer().BeepCount(), 1);
}

TEST_F(PresetTest, TheListKeepsTheRegistrysOrderOfFirstStoring) {
  for (const char* name : {"Charlie", "alpha", "Bravo"}) WritePreset(Registry(), name, data);
  WritePreset(Registry(), "Charlie", Banner720());  // rewritten: keeps its place
  DeletePreset(Registry(), "alpha");
  // Traced: Charlie, alpha, Bravo are stored, the rewrite moves nothing, and the deletion leaves
  // Charlie, Bravo. The new entry goes to the end and takes the new spelling "Alpha", because no
  // old entry is left to keep its own.
  WritePreset(Registry(), "Alpha", data);  // deleted and stored again: at the end
  const std::vector<std::string> expected = {"Charlie", "Bravo", "Alpha"};
  EXPECT_EQ(PresetNames(Registry()), expected);
  EXPECT_EQ(ComboItems(), expected);
  EXPECT_EQ(Dialog().comboPreset->ItemIndex(), -1);
  // The list is read when the dialog is created, not later.
  WritePreset(Registry(), "Delta", data);
  EXPECT_EQ(ComboItems(), expected);
}

TEST_F(PresetTest, ADamagedSettingsDatabaseIsReportedNotTakenForAStore) {
  WritePreset(Registry(), "Banner 720", Banner720());
  // The dialog must exist before the table is dropped. Its list then still shows "Banner 720"
  // while the registry can no longer deliver it, which is the state the rest of the test needs.
  Dialog();
  // Another program damages the database: the preset values are gone with their table.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE reg_values", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  StoreAs("Proof");
  ASSERT_EQ(session.Renderer().Messages().size(), 1u);
  EXPECT_EQ(session.Renderer().Messages()[0].Request.Type, mtError);
  EXPECT_NE(session.Renderer().Messages()[0].Request.Text.find("registry.db"), std::string::npos);
  // The list changes only after the registry has accepted the value, so a failed store leaves
  // neither an entry nor a beep.
  EXPECT_EQ(ComboItems(), std::vector<std::string>{"Banner 720"});  // not listed as stored
  EXPECT_EQ(session.Renderer().BeepCount(), 0);

  // Choosing the listed preset cannot read it: the settings stay.
  const std::vector<uint8_t> before = BytesOf(data);
  ASSERT_TRUE(Dialog().comboPreset->UserSelect(0));
  EXPECT_EQ(BytesOf(data), before);

  // Deleting it is reported and keeps it listed.
  session.Renderer().AnswerMessage(mrYes);
  Dialog().SpeedButton9->Click();
  // The three messages are the error of the store, the question before deleting and the error of
  // the deletion. Choosing the unreadable preset in between showed none.
  ASSERT_EQ(session.Renderer().Messages().size(), 3u);
  EXPECT_EQ(session.Renderer().Messages()[2].Request.Type, mtError);
  EXPECT_EQ(ComboItems(), std::vector<std::string>{"Banner 720"});
  EXPECT_EQ(session.Renderer().BeepCount(), 0);
}

TEST_F(PresetTest, WindowStepsStoreAPresetAndSetTheCustomPages) {
  std::vector<std::string> rest;
  const TWindowSteps steps =
      ParseWindowSteps({"--tab", "Page Size", "--click", "ListBox1=ISO A4", "--click", "&Landscape",
                        "--tab", "Properties", "--set", "SpinEdit2=8", "--answer", "Banner 720",
                        "--tab", "General", "--click", "SpeedButton1"},
                       {}, rest);
  // Whatever the parser does not take for a window step is handed back in rest, so an empty rest
  // means that every argument above became a step. The answer stands before the click that opens
  // the name box.
  ASSERT_TRUE(rest.empty());
  session.Renderer().ScriptModal("fsettings", [&](TForm& form) {
    TWindowScript(steps).Play(form);
    // The window is closed with Cancel, and the preset must be there all the same: the store
    // button writes to the registry at once and does not wait for OK.
    form.SetModalResult(mrCancel);
  });
  Dialog().ShowModal();
  EXPECT_EQ(ComboItems(), std::vector<std::string>{"Banner 720"});
  const auto preset = ReadPreset(Registry(), "Banner 720");
  ASSERT_TRUE(preset.has_value());
  EXPECT_EQ(preset->PassCount, 8);
  // ISO A4 is 210 by 297 mm, and the landscape step exchanges the sides, giving a width of 297 and
  // a length of 210.
  EXPECT_EQ(preset->MediaWidth, 297.0f);
  EXPECT_EQ(preset->MediaLength, 210.0f);
}

// Runs `body` in a child process and returns its exit status (the child opens its own
// registry: a database connection never crosses a fork).
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  // The child leaves through _exit, so it neither runs the exit handlers and static destructors
  // inherited from the test program nor flushes copied output buffers a second time.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, so a crash cannot pass for the status 0 of success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PresetTest, PresetsStoredByOneProcessAreListedByTheNext) {
  const TDriverData banner = Banner720();
  // Registry() has not been called yet, so no open connection is inherited. A failed expectation
  // in the child would not reach the parent's test result, so the child reports through its exit
  // status: 0 after exactly one beep.
  const int status = InChild([&] {
    TRegistry reg(DatabasePath());
    THeadlessSession childSession;
    TDriverData childData = banner;
    test::TSettingsStandIn childDialog(childData, reg);
    childSession.Renderer().AnswerInput("Banner 720");
    childDialog.SpeedButton1->Click();
    return childSession.Renderer().BeepCount() == 1 ? 0 : 1;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ComboItems(), std::vector<std::string>{"Banner 720"});
  Dialog().comboPreset->UserSelect(0);
  EXPECT_EQ(data.PassCount, 8);
  EXPECT_EQ(data.InkSet, 3);
  EXPECT_EQ(data.ProfilePath.str(), "/profiles/banner.icc");
}

TEST_F(PresetTest, AProcessKilledWhileStoringLeavesTheOldOrTheNewValue) {
  TDriverData a = Banner720();
  TDriverData b;
  ResetDriverData(b);
  b.PassCount = 6;
  b.ProfilePath.assign("/profiles/other.icc");
  {
    // The scope closes this connection before the first fork. The registry opened at the end of
    // each round is likewise gone before the next one.
    TRegistry reg(DatabasePath());
    WritePreset(reg, "Banner 720", a);
  }
  const std::vector<uint8_t> oldBytes = BytesOf(a), newBytes = BytesOf(b);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeFd[0]);
      TRegistry reg(DatabasePath());
      WritePreset(reg, "Banner 720", b);
      const char ready = 1;
      // The byte is sent after the registry is open and one store is complete, so the kill falls
      // into the endless storing and not into the start of the child. Exit code 3 would show up
      // below as a child not ended by a signal.
      if (write(pipeFd[1], &ready, 1) != 1) _exit(3);
      // Stores the two blocks in turn until it is killed.
      for (unsigned i = 0;; ++i) WritePreset(reg, "Banner 720", i % 2 ? b : a);
    }
    // The parent has to close its own writing end. Otherwise read() would wait forever if the
    // child died before sending its byte, instead of returning 0 and failing the assertion.
    close(pipeFd[1]);
    char ready = 0;
    ASSERT_EQ(read(pipeFd[0], &ready, 1), 1);
    close(pipeFd[0]);
    // Spreads the moment of the kill over different stages of a store: 0 microseconds in round 0,
    // 2009 in round 7, 296 in round 8 and 2601 in round 23.
    std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 8) + 37 * round));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // A new connection sees what the next process would see, including any recovery SQLite has to
    // do after a transaction was cut off.
    TRegistry reg(DatabasePath());
    const auto stored = reg.ReadBinary(PresetKey(), "Banner 720");
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 2240u);
    // Both blocks are valid and the writer alternates between them, so either may be found. A
    // mixture of the two would have the right size but equal neither.
    EXPECT_TRUE(*stored == oldBytes || *stored == newBytes);
    EXPECT_EQ(PresetNames(reg), std::vector<std::string>{"Banner 720"});
  }
}

}  // namespace
}  // namespace zezivo
