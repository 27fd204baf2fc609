#include "platform/ui/qt/qt_session.h"

#include <QApplication>
#include <cstdlib>

#include "platform/core/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/qt/qt_internal.h"
#include "platform/ui/qt/qt_library.h"

namespace zezivo {

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The Qt application of the process, made on first need and kept for the process's life
// (Qt allows one, and widgets made later need it).
QApplication* QtApp(bool offscreen) {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  if (offscreen && !EnvSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv(kOwnOffscreenVariable, "1");
  }
  static int argc = 1;
  static char name[] = "zezivo";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

}  // namespace

struct TQtSession::Impl {
  std::unique_ptr<TRenderer> previous;
};

TQtSession::TQtSession(bool offscreen) : impl_(std::make_unique<Impl>()) {
  QtApp(offscreen);
  impl_->previous = Application().InstallRenderer(std::make_unique<TQtRenderer>());
}

TQtSession::~TQtSession() {
  Application().InstallRenderer(std::move(impl_->previous));
}

int TQtSession::Run() {
  auto showing = [] {
    for (TForm* f : Application().Forms())
      if (f->Visible()) return true;
    return false;
  };
  while (showing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return 0;
}

void WithQtRenderer(const std::function<void(TQtRenderer&)>& use) {
  QtApp(true);
  auto* qt = dynamic_cast<TQtRenderer*>(&Application().Renderer());
  // A renderer of our own when the process shows its forms otherwise; the one in use comes
  // back afterwards.
  struct Temporary {
    std::unique_ptr<TRenderer> previous;
    bool installed = false;
    ~Temporary() {
      if (installed) Application().InstallRenderer(std::move(previous));
    }
  } temporary;
  if (!qt) {
    auto r = std::make_unique<TQtRenderer>();
    qt = r.get();
    temporary.previous = Application().InstallRenderer(std::move(r));
    temporary.installed = true;
  }
  use(*qt);
}

void RenderFormToPng(TForm& form, const std::string& path) {
  QImage image;
  WithQtRenderer([&](TQtRenderer& qt) { image = qt.Grab(form); });
  if (image.isNull() || !image.save(QStr(path), "PNG"))
    throw ZSystemError("Cannot write the picture of the window " + form.Name() + " to " + path);
}

}  // namespace zezivo
