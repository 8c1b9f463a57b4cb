#include "services/errmessage.h"

#include "platform/outside.h"
#include "services/guard.h"

namespace vestrano {

void ErrMessage(Library& library, double& number, Text& description, Text& source, Text& procedure) noexcept {
  ReporterState& reporter = library.reporter();
  bool firstCall = false;
  if (reporter.FehlerZaehler == 0) {
    // A server that cannot be created is not counted, so the next report tries again.
    try {
      reporter.server = library.host().createErrorMessageServer();
    } catch (...) {
      reporter.server.reset();
    }
    if (!reporter.server) return;
    firstCall = true;
  }
  // Held for the call: the server's own call may lead the host to close the reporter meanwhile.
  const ObjectRef server = reporter.server;
  try {
    // The four by reference, as the server declares them: what it writes reaches the caller.
    Variant vNumber = Variant::dbl(number);
    Variant vDescription = Variant::text(description);
    Variant vSource = Variant::text(source);
    Variant vProcedure = Variant::text(procedure);
    Args args{Variant::ref(vNumber), Variant::ref(vDescription), Variant::ref(vSource),
              Variant::ref(vProcedure), Variant::boolean(firstCall)};
    server->invoke(errorserver::kErrMessage, args);
    number = vNumber.toDouble();
    description = vDescription.toText();
    source = vSource.toText();
    procedure = vProcedure.toText();
  } catch (...) {
    // The reporter has nowhere to report its own trouble; the caller goes on with its next step.
  }
  // A reporter closed during the call stays closed: the next report creates a server afresh.
  if (reporter.server != server) return;
  // Saturates: a held server must keep a count above 0, or the next report would make another.
  if (reporter.FehlerZaehler < INT16_MAX) ++reporter.FehlerZaehler;
}

void CloseErrorReporter(Guard& guard) {
  ReporterState& reporter = guard.library().reporter();
  if (guard.test([&] { return reporter.FehlerZaehler > 0; })) {
    guard.step([&] {
      Args none;
      if (!reporter.server) throw Failure::of(err::kObjectNotSet);
      reporter.server->invoke(errorserver::kCloseMe, none);
    });
    guard.step([&] { reporter.server.reset(); });
    guard.step([&] { reporter.FehlerZaehler = 0; });
  }
}

}  // namespace vestrano
