// The outside error-message server as the simulated runtime provides it: it records every report.
#include <algorithm>
#include <string>

#include "platform/outside.h"
#include "sim/runtime/sim_host.h"

namespace vestrano::sim {

namespace {

// What a failing automation server hands back: E_FAIL.
constexpr int32_t kServerFailed = -2147467259;
constexpr TextView kSource = u"ErrorMessageServer";

[[noreturn]] void wrongArguments() { throw Failure::of(err::kWrongArguments, kSource); }

// A by-reference parameter takes only its own type, as a typed dispatch interface checks it.
const Variant& byRefOf(const Args& args, size_t i, VarType type) {
  if (args[i].type() != type || !args[i].isByRef()) throw Failure::of(err::kTypeMismatch, kSource);
  return args[i];
}

}  // namespace

class SimHost::ErrorServer : public Object {
 public:
  ErrorServer(SimHost& host, int id) : host_(host), id_(id) {}

  Text typeName() const override { return Text(kSource); }

  Variant invoke(TextView name, Args& args) override {
    const bool errMessage = equalsNoCase(name, errorserver::kErrMessage);
    const bool closeMe = equalsNoCase(name, errorserver::kCloseMe);
    if (!errMessage && !closeMe) return Object::invoke(name, args);
    const std::string method = errMessage ? "report" : "CloseMe";
    if (host_.failMethods_) {
      host_.journal_.add(method + " failed " + std::to_string(kServerFailed));
      throw Failure(kServerFailed, u"Automation error", Text(kSource));
    }
    if (closeMe) {
      if (!args.empty()) wrongArguments();
      ++host_.closeMes_;
      host_.journal_.add("CloseMe");
      return {};
    }
    if (args.size() != 5) wrongArguments();
    if (args[4].type() != VarType::Boolean) throw Failure::of(err::kTypeMismatch, kSource);
    Report report;
    report.number = byRefOf(args, 0, VarType::Double).toDouble();
    report.description = byRefOf(args, 1, VarType::String).toText();
    report.source = byRefOf(args, 2, VarType::String).toText();
    report.procedure = byRefOf(args, 3, VarType::String).toText();
    report.firstCall = args[4].rawBoolean();
    report.server = id_;
    host_.journal_.add("report " + describe(Variant::dbl(report.number)) + " \"" +
                       toUtf8(report.description) + "\" \"" + toUtf8(report.source) + "\" \"" +
                       toUtf8(report.procedure) + "\" first=" + std::to_string(report.firstCall));
    host_.reports_.push_back(std::move(report));
    return {};
  }

 private:
  SimHost& host_;
  int id_;
};

ObjectRef SimHost::createErrorMessageServer() {
  if (failCreation_) {
    journal_.add("create ErrorMessageServer failed " + std::to_string(err::kCannotCreate));
    throw Failure::of(err::kCannotCreate);
  }
  auto server = std::make_shared<ErrorServer>(*this, ++serversCreated_);
  std::erase_if(servers_, [](const std::weak_ptr<Object>& w) { return w.expired(); });
  servers_.push_back(server);
  journal_.add("create ErrorMessageServer #" + std::to_string(serversCreated_));
  return server;
}

int SimHost::serversHeld() const {
  return static_cast<int>(std::count_if(servers_.begin(), servers_.end(),
                                        [](const std::weak_ptr<Object>& w) { return !w.expired(); }));
}

}  // namespace vestrano::sim
