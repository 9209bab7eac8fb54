#pragma once
// Fixtures for the file, path, log and message tests: the program's paths in
// fresh temporary folders, a logger that keeps its lines, and a scripted
// message dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "platform/uUnicode.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace lentiva::test {

inline std::u16string U16(const std::string& S) {
  return FromUtf8(S);
}
inline std::string U8(const std::u16string& S) {
  return ToUtf8(S);
}

// Keeps every line, at every level.

// A message dialog that answers from a script: each call of Answer decides
// the answer to the message shown (Res, UseForAll, NeverShow); no script
// leaves it unanswered, as a countdown would.
class TScriptedPresenter : public TMessagePresenter {
public:
  struct TAnswer {
    int32_t Res;
    bool UseForAll = false;
    bool NeverShow = false;
  };
  std::vector<TAnswer> Script;
  std::vector<TIgnore> Shown;
  bool FVisible = false;
  std::atomic<int> HandOvers{0};
  std::thread::id UIThread = std::this_thread::get_id();

  TScriptedPresenter() { SetMessagePresenter(this); }
  ~TScriptedPresenter() override { SetMessagePresenter(nullptr); }
  bool IsUIThread() const override { return std::this_thread::get_id() == UIThread; }
  void RunInUIThread(const std::function<void()>& Proc) override {
    ++HandOvers;
    Proc();
  }
  bool Visible() const override { return FVisible; }
  void Show(size_t Index) override {
    TIgnore m;
    ASSERT_TRUE(GetMessage(Index, m));
    Shown.push_back(m);
    if (Script.empty()) return;
    const TAnswer a = Script.front();
    Script.erase(Script.begin());
    AnswerMessage(Index, a.Res, a.UseForAll, a.NeverShow);
  }
};

// The program's folder and every path in fresh temporary folders.
class TPathsTest : public ::testing::Test {
protected:
  std::string Prog;
  void SetUp() override {
    ClearMessageHistory();
    InitFresh();
  }
  void TearDown() override {
    DonePaths();
    ClearMessageHistory();
  }
  // A new program folder and a new per-user folder.
  void InitFresh() {
    Prog = MakeTempDir("prog");
    setenv("XDG_CONFIG_HOME", MakeTempDir("config").c_str(), 1);
    Reinit();
  }
  void Reinit() {
    DonePaths();
    InitPaths(U16(Prog + "lentiva"));
  }
  // The history's messages at Level containing Part.
  static bool MessageShown(const std::u16string& Part, TMessageLevel Level) {
    for (size_t i = 0; i < MessageCount(); ++i) {
      TIgnore m;
      GetMessage(i, m);
      if (m.MsgType == Level && ReplaceParams(m.Text, m.Param).find(Part) != std::u16string::npos)
        return true;
    }
    return false;
  }
};

} // namespace lentiva::test
