// The outside error-message server as the simulated runtime provides it: it records every report.
#include <algorithm>
#include <string>

#include "platform/outside.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

namespace {

// One name for the object's type, the source of its failures, its journal lines and its label.
constexpr TextView kSource = u"ErrorMessageServer";

[[noreturn]] void wrongArguments() { throw Failure::of(err::kWrongArguments, kSource); }

// A by-reference parameter takes only its own type, as a typed dispatch interface checks it.
const Variant& byRefOf(const Args& args, size_t i, VarType type) {
  // Nothing is converted here: an Integer is refused where a Double is expected, and so is a
  // Double passed by value. The caller must have checked that args[i] exists.
  if (args[i].type() != type || !args[i].isByRef()) throw Failure::of(err::kTypeMismatch, kSource);
  return args[i];
}

}  // namespace

// Nested in SimHost so that it can reach the host's journal, faults, counters and reports. It
// holds the host by reference, so the host must outlive every server.
class SimHost::ErrorServer : public Object {
 public:
  ErrorServer(SimHost& host, int id) : host_(host), id_(id) {}

  Text typeName() const override { return Text(kSource); }

  Variant invoke(TextView name, Args& args) override {
    const bool errMessage = equalsNoCase(name, errorserver::kErrMessage);
    const bool closeMe = equalsNoCase(name, errorserver::kCloseMe);
    // Other names leave before the fault check, so they cannot use up a fault meant for these two
    // methods.
    if (!errMessage && !closeMe) return Object::invoke(name, args);
    const Operation op = errMessage ? Operation::Report : Operation::CloseMe;
    const TextView method = errMessage ? errorserver::kErrMessage : errorserver::kCloseMe;
    // Comes before the argument checks, so a fault wins even over a call with wrong arguments, and
    // it is journaled. The argument failures below throw without adding an entry here.
    if (auto failure = host_.faults_.strike(FaultKind::ServerMethod, method, kSource)) {
      host_.journal_.add(op).object(server()).member(method).args(args).failed(failure->number());
      throw *failure;
    }
    if (closeMe) {
      if (!args.empty()) wrongArguments();
      ++host_.closeMes_;
      host_.journal_.add(Operation::CloseMe).object(server()).member(method);
      return {};
    }
    // The count comes first because the checks below index up to args[4]. That last argument needs
    // only the right type; the four before it must also be by reference.
    if (args.size() != 5) wrongArguments();
    if (args[4].type() != VarType::Boolean) throw Failure::of(err::kTypeMismatch, kSource);
    Report report;
    report.number = byRefOf(args, 0, VarType::Double).toDouble();
    report.description = byRefOf(args, 1, VarType::String).toText();
    report.source = byRefOf(args, 2, VarType::String).toText();
    report.procedure = byRefOf(args, 3, VarType::String).toText();
    report.firstCall = args[4].rawBoolean();
    report.server = id_;
    host_.journal_.add(Operation::Report).object(server()).member(method).args(args);
    // The wanted bound may have changed since the last report, so it is applied before the push.
    if (host_.reports_.bound() != host_.recordBound_) host_.reports_.setBound(host_.recordBound_);
    host_.reports_.push(std::move(report));
    return {};
  }

 private:
  // "ErrorMessageServer#1"; made on first use, so it may throw for want of memory
  std::string_view server() {
    if (label_.empty()) label_ = toUtf8(kSource) + "#" + std::to_string(id_);
    return label_;
  }

  SimHost& host_;
  int id_;
  std::string label_;
};

ObjectRef SimHost::createErrorMessageServer() {
  // Checked before the counter moves, so a failed creation uses up no number: if the first attempt
  // fails, the next server is still #1.
  if (auto failure = faults_.strike(FaultKind::CreateServer, kSource, kSource)) {
    journal_.add(Operation::Create).object(kSource).failed(failure->number());
    throw *failure;
  }
  auto server = std::make_shared<ErrorServer>(*this, ++serversCreated_);
  // Drops the entries of released servers, so the list does not grow with every creation. It holds
  // weak references only, leaving a server's lifetime to its callers.
  std::erase_if(servers_, [](const std::weak_ptr<Object>& w) { return w.expired(); });
  servers_.push_back(server);
  journal_.add(Operation::Create).object(kSource).whole(ValueType::Long, serversCreated_);
  return server;
}

// Counts instead of taking the list's size, since released servers stay listed until the next
// creation: with three created and one released since, the size is 3 and the result 2.
int SimHost::serversHeld() const {
  return static_cast<int>(std::count_if(servers_.begin(), servers_.end(),
                                        [](const std::weak_ptr<Object>& w) { return !w.expired(); }));
}

}  // namespace vestrano::sim
