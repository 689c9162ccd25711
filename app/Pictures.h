// Where the wiring pictures are looked up: the working folder first, then the folder of the
// program, then the installed share/kestrin beside its bin/.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrin {

// The folders in lookup order; "." is the working folder at the time of the lookup.
QStringList PictureFolders();

// The program's folder, then the installed share/kestrin: where its other data files (the
// language catalogues) are looked up, so that a build runs with those built beside it.
QStringList ProgramDataFolders();

// The path of the first file called name in folders (a picture or any other data file); empty
// when none holds it.
QString FindPicture(const QString& name, const QStringList& folders);

} // namespace kestrin
