// Where the wiring pictures are looked up: the working folder first, then the folder of the
// program, then the installed share/kestrin beside its bin/.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrin {

// The folders in lookup order; "." is the working folder at the time of the lookup.
QStringList PictureFolders();

// The path of the first file called name in folders; empty when none holds it.
QString FindPicture(const QString& name, const QStringList& folders);

} // namespace kestrin
