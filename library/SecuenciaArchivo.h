#pragma once

#include <QString>

// Choosing a free name for an output file, and telling whether a file is in use.

namespace GnLibre {

/// Whether another program holds the file open, or it may not be written: false when no
/// file of that name exists. Linux has no exclusive open, so the test is a write lease
/// (granted only while no other descriptor of the file is open anywhere, this process
/// included); where the file system or the file's owner refuses leases, the open files
/// of every process are looked through instead. A file that no one may write (no write
/// permission bit; root ignores the bits, so they are read, not tried) or that cannot
/// be opened for reading and writing is in use, and so is anything but a regular file: a
/// symbolic link (whatever it leads to, which is never opened), a folder, a pipe. Never
/// raises.
bool ArchivoenUso(const QString& pStFileName);

/// The first free name of the running-number family of `pStFileName`: folder + base name
/// + "_" + n with at least three digits (001, ..., 999, 1000) + extension, n from 1. A name
/// with nothing there is free (a symbolic link, even a dangling one, is something); with
/// `pBoUseExist`, so is an existing regular file that is not in use (the caller reuses
/// it). Never raises.
QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist);

/// The random-number name: `pStFileName` + r as three digits (000 to 099) + "." +
/// `pStFileExt`, r drawn uniformly, redrawn while the name belongs to a file in use. The
/// draws are bounded (kSorteosAleatorios): past the bound the 100 names are tried in
/// order, 000 first, and the first free one is taken; when every one is in use the
/// answer is an empty text, so that the caller's open fails instead of writing over a
/// file another program holds. Never raises.
void GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt, QString& pStArchivoError);

/// Random draws before the ordered search of GenerarSecuenciaArchivo (random number).
inline constexpr int kSorteosAleatorios = 500;

} // namespace GnLibre
