#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include "apps/corvane/corvane_identity.h"
#include "apps/fennick/clicker_window.h"
#include "apps/orrindel/orrindel_identity.h"
#include "apps/sapphel/presser_window.h"
#include "frames/shell/program_identity.h"

// What the shell makes of each program's identity: its data folder (where
// the settings of earlier versions are), its help page and the program its
// update check compares, and one copy per program: a lock or socket shared
// by two programs would let one of them refuse to start beside the other or
// bring the other's window forward.
TEST(ProgramIdentities, EachProgramHasItsOwnFoldersPagesAndSingleInstanceNames) {
    struct Case {
        const ProgramIdentity& identity;
        const char* name;
        const char* compared;  // the executable Help > Update reads the version of
        bool restore;          // a second start un-minimises the window
    };
    const Case cases[] = {
        {OrrindelIdentity(), "Orrindel", "", true},
        {CorvaneIdentity(), "Corvane", "orrindel", false},
        {FennickIdentity(), "Fennick", "orrindel", false},
        {SapphelIdentity(), "Sapphel", "orrindel", false},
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
        EXPECT_FALSE(id.menuImagesResource.isEmpty());
        for (const QString& n : {id.lockName, id.socketName}) {
            EXPECT_FALSE(n.isEmpty());
            EXPECT_FALSE(instanceNames.contains(n)) << n.toStdString();
            instanceNames.insert(n);
        }
    }
}
