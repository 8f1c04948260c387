// A model with an open script on disk, for the tests of the window's views.
#pragma once

#include <QCoreApplication>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {

class ViewFixture : public OpenScriptFixture {
protected:
    void turns(int count = 20) {
        for (int i = 0; i < count; ++i) QCoreApplication::processEvents();
        if (model) settle(*model);
    }
};

// Five shots a..e, no problems.
inline QByteArray fiveShots() {
    QByteArray text = "app \"/bin/true\"\n";
    for (const char* name : {"alpha", "beta", "gamma", "delta", "epsilon"}) {
        text += QByteArray("\nshot ") + name + "\ncapture window\n";
    }
    return text;
}

}  // namespace fremo::app
