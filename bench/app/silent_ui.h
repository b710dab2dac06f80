#pragma once
// The user-interface services of the benchmarks that drive the editor's windows: nothing is
// shown and every question is answered No, so that no message box blocks a timed loop.
#include "app/ui_services.h"

class CSilentUi : public UiServices {
public:
    void message(const QString&, const QString&) override {}
    void error(const QString&) override {}
    UiAnswer ask(const QString&, const QString&, UiButtons) override { return UiAnswer::No; }
    std::optional<QString> openFile(const SFileDialog&) override { return std::nullopt; }
    std::optional<QString> saveFile(const SFileDialog&) override { return std::nullopt; }
    std::optional<QString> prompt(const QString&, const QString&, const QString&) override { return std::nullopt; }
    int modal(QDialog&) override { return 2; }
};
