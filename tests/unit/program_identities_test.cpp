#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include "apps/corvane/corvane_identity.h"
#include "apps/fennick/clicker_window.h"
#include "apps/orrindel/orrindel_identity.h"
#include "apps/sapphel/presser_window.h"
#include "frames/shell/program_identity.h"
#include "frames/shell/program_start.h"

// What the shell makes of each program's identity: its data folder (where
// the settings of earlier versions are), its help page, the program its
// update check compares and what the display check asks for, and one copy per program: a lock or
// socket shared by two programs would let one of them refuse to start beside the other or bring the
// other's window forward.
TEST(ProgramIdentities, EachProgramHasItsOwnFoldersPagesAndSingleInstanceNames) {
    struct Case {
        const ProgramIdentity& identity;
        const char* name;
        const char* compared;  // the executable Help > Update reads the version of
        bool restore;          // a second start un-minimises the window
        const char* action;    // in the display check's texts
        bool captures;         // the display check asks for capture too
    };
    const Case cases[] = {
        {OrrindelIdentity(), "Orrindel", "", true, "record and repeat input", true},
        {CorvaneIdentity(), "Corvane", "orrindel", false, "record and repeat input", true},
        {FennickIdentity(), "Fennick", "orrindel", false, "click", false},
        {SapphelIdentity(), "Sapphel", "orrindel", false, "press keys", false},
    };
    QSet<QString> instanceNames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramIdentity& id = c.identity;
        EXPECT_EQ(id.programName, c.name);
        EXPECT_EQ(id.dataFolderName, c.name);
        EXPECT_EQ(id.helpPage, QStringLiteral("/help-%1.html").arg(c.name));
        EXPECT_EQ(id.updateComparedProgram, c.compared);
        EXPECT_EQ(id.restoreOnActivate, c.restore);
        const DisplayNeeds needs = ProgramDisplayNeeds(id);
        EXPECT_EQ(needs.programName, c.name);
        EXPECT_EQ(needs.action, c.action);
        EXPECT_EQ(needs.capture, c.captures);
        EXPECT_FALSE(id.menuImagesResource.isEmpty());
        for (const QString& n : {id.lockName, id.socketName}) {
            EXPECT_FALSE(n.isEmpty());
            EXPECT_FALSE(instanceNames.contains(n)) << n.toStdString();
            instanceNames.insert(n);
        }
    }
}
