/*
 * Checks how errors reach the error message server and how that server comes and goes. A report
 * creates the server if there is none and raises FehlerZaehler; closing calls the server, releases
 * it and sets the count back to 0, so the next report starts afresh. Guard sits in front of this:
 * it runs steps, turns what they throw into reports under its procedure name and lets the
 * following steps run. The tests read the outcome from the simulated host's records and the
 * library's reporter state.
 */
#include <functional>
#include <stdexcept>
#include <utility>

#include "fixture.h"
#include "platform/outside.h"
#include "services/errmessage.h"
#include "services/guard.h"

namespace vestrano {
namespace {

using testing::SimTest;

class Reporter : public SimTest {
 protected:
  void report(double number, Text procedure = u"V1 BildInit Let") {
    Text description = u"Division by zero";
    Text source = u"Vestrano";
    ErrMessage(library_, number, description, source, procedure);
  }
  // Closes the way a terminating control does, through a guard that carries the procedure's name.
  void close() {
    Guard guard(library_, u"UserControl_Terminate");
    CloseErrorReporter(guard);
  }
};

TEST_F(Reporter, FirstReportCreatesTheServerAndFlagsTheFirstCall) {
  report(11);
  report(5);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].number, 11.0);
  EXPECT_EQ(reports()[0].procedure, u"V1 BildInit Let");
  // -1 marks the first report to a new server, 0 each later one.
  EXPECT_EQ(reports()[0].firstCall, -1);
  EXPECT_EQ(reports()[1].firstCall, 0);
  EXPECT_EQ(reports()[1].server, reports()[0].server);
  EXPECT_EQ(library_.reporter().FehlerZaehler, 2);
  EXPECT_EQ(host_.serversCreated(), 1);
}

TEST_F(Reporter, ClosingWithoutReportsInvokesNothing) {
  close();
  EXPECT_EQ(host_.closeMeCount(), 0);
  EXPECT_EQ(host_.serversCreated(), 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(Reporter, ClosingAfterReportsReleasesTheServerAndTheNextReportStartsAgain) {
  // The comma operator runs the three reports from left to right.
  report(1), report(2), report(3);
  close();
  EXPECT_EQ(host_.closeMeCount(), 1);
  EXPECT_EQ(host_.serversHeld(), 0);
  EXPECT_EQ(library_.reporter().FehlerZaehler, 0);
  report(4);
  EXPECT_EQ(host_.serversCreated(), 2);
  EXPECT_EQ(reports().back().firstCall, -1);
  // Servers are numbered in the order of their creation, so 2 is a new one.
  EXPECT_EQ(reports().back().server, 2);
}

// A server whose ErrMessage lets the host close the reporter before it returns, as a host that
// closes a page from inside a report does.
class ClosingHost final : public sim::SimHost {
 public:
  using SimHost::SimHost;
  // Runs once, inside the next ErrMessage call of a server made by this host.
  std::function<void()> duringReport;
  ObjectRef createErrorMessageServer() override {
    class Server final : public Object {
     public:
      // Wraps the simulated server and keeps a plain reference to the host, so the host must
      // outlive it.
      Server(ObjectRef inner, ClosingHost& host) : inner_(std::move(inner)), host_(host) {}
      Text typeName() const override { return inner_->typeName(); }
      Variant invoke(TextView name, Args& args) override {
        // The inner call comes first: the report is already recorded when the callback closes the
        // reporter.
        Variant v = inner_->invoke(name, args);
        // The exchange empties the callback before calling it, so a report made from within it
        // cannot start it again.
        if (name == errorserver::kErrMessage && host_.duringReport)
          std::exchange(host_.duringReport, nullptr)();
        return v;
      }

     private:
      ObjectRef inner_;
      ClosingHost& host_;
    };
    return std::make_shared<Server>(SimHost::createErrorMessageServer(), *this);
  }
};

TEST_F(Reporter, ClosedInsideItsOwnReportTheNextReportCreatesAServerAfresh) {
  ClosingHost host(settings(root_));
  // Declared after the host it uses and so destroyed before it.
  Library library(host);
  auto reportTo = [&](double n) {
    Text description = u"Overflow", source = u"Vestrano", procedure = u"WerteLesen";
    ErrMessage(library, n, description, source, procedure);
  };
  reportTo(1);
  // Set only after the first report, so that the close meets a server already in use.
  host.duringReport = [&] {
    Guard guard(library, u"UserControl_Terminate");
    CloseErrorReporter(guard);
  };
  reportTo(2);  // closes the reporter while its report runs
  EXPECT_EQ(host.closeMeCount(), 1);
  EXPECT_EQ(host.serversHeld(), 0);
  // The report still running when the reporter closed must not leave its count behind, or the next
  // one would not be taken for a first call.
  EXPECT_EQ(library.reporter().FehlerZaehler, 0);
  EXPECT_FALSE(library.reporter().server);
  reportTo(3);
  EXPECT_EQ(host.serversCreated(), 2);
  ASSERT_EQ(host.reports().size(), 3u);
  EXPECT_EQ(host.reports()[2].server, 2);
  EXPECT_EQ(host.reports()[2].firstCall, -1);
  EXPECT_EQ(library.reporter().FehlerZaehler, 1);
}

TEST_F(Reporter, CountStaysAtItsMaximumWithOneServer) {
  // Sets the state by hand instead of sending 32766 reports. The server has to be set too, as a
  // count above 0 goes with a held server. The first report reaches 32767, the largest signed
  // 16-bit value, and the other two leave it there.
  library_.reporter().FehlerZaehler = 32766;
  library_.reporter().server = host_.createErrorMessageServer();
  report(1), report(2), report(3);
  EXPECT_EQ(library_.reporter().FehlerZaehler, 32767);
  EXPECT_EQ(host_.serversCreated(), 1);
  for (const auto& r : reports()) EXPECT_EQ(r.firstCall, 0);
}

TEST_F(Reporter, ServerThatCannotBeCreatedIsNotCountedAndTriedAgain) {
  host_.failServerCreation(true);
  report(1);
  // Because the failed attempt is not counted, the second report is again marked as the first
  // call.
  EXPECT_EQ(library_.reporter().FehlerZaehler, 0);
  EXPECT_TRUE(reports().empty());
  host_.failServerCreation(false);
  report(2);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 2.0);
  EXPECT_EQ(reports()[0].firstCall, -1);
}

TEST_F(Reporter, FailingServerMethodKeepsTheServerAndCounts) {
  host_.failServerMethods(true);
  report(1);
  report(2);
  // Here the server exists and only its method fails, so the reports count and no second server is
  // made.
  EXPECT_EQ(library_.reporter().FehlerZaehler, 2);
  EXPECT_EQ(host_.serversCreated(), 1);
  EXPECT_EQ(host_.serversHeld(), 1);
}

TEST_F(Reporter, FailingCloseMeIsReportedAndTheServerStillReleased) {
  report(1);
  // Switched on after the report, so that the server exists and only the closing call fails.
  host_.failServerMethods(true);
  close();
  EXPECT_EQ(host_.serversHeld(), 0);
  EXPECT_EQ(library_.reporter().FehlerZaehler, 0);
}

TEST_F(Reporter, GuardReportsEachFailingStepInOrderAndGoesOn) {
  std::vector<int> ran;
  Guard guard(library_, u"WerteLesen");
  guard.step([&] { ran.push_back(1); });
  guard.step([&] { throw Failure::of(err::kOverflow); });
  guard.step([&] { ran.push_back(3); });
  guard.step([&] { throw Failure(-2147221504, u"Variable not found", u"VariableAccess"); });
  guard.step([&] { ran.push_back(5); });
  // Steps 2 and 4 threw, and neither kept the later ones from running.
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 5}));
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].number, 6.0);
  EXPECT_EQ(reports()[0].description, u"Overflow");
  EXPECT_EQ(reports()[1].number, -2147221504.0);
  EXPECT_EQ(reports()[1].source, u"VariableAccess");
  EXPECT_EQ(reports()[1].procedure, u"WerteLesen");
}

TEST_F(Reporter, FailedIfTestRunsTheFirstBranch) {
  Guard guard(library_, u"PosObjekt");
  bool first = false, second = false;
  // A condition that throws counts as true, so the first branch runs. Code that uses test() has to
  // put there what should happen after a failed condition.
  if (guard.test([]() -> bool { throw Failure::of(err::kNoSuchMember); })) {
    first = true;
  } else {
    second = true;
  }
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].number, 438.0);
}

TEST_F(Reporter, AnythingButAFailureIsReportedAsAnInternalError) {
  Guard guard(library_, u"HoleOCXNamen");
  guard.step([] { throw std::runtime_error("unexpected"); });
  ASSERT_EQ(reports().size(), 1u);
  // An exception that carries no error number gets 51, and the guard does not let it out.
  EXPECT_EQ(reports()[0].number, 51.0);
}

}  // namespace
}  // namespace vestrano
