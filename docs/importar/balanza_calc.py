#!/usr/bin/python3
"""The flat file's trial balance by LibreOffice Calc: a pivot table of the imported sheet.

    /usr/bin/python3 balanza_calc.py [--codificacion cp1252] [--decimal ,] ARCHIVO > saldos.csv

Opens the flat file (ArchivoPlano_QNmPlimo_DDMMYYYY.txt) in a headless Calc with the import
of README.md (every column text but the amount), gives the sheet a title row, and lets Calc
build a pivot table of it, as Data > Pivot Table does: one row per account (field 14), one
column per indicator (field 13), the sum of the amounts (field 17). Prints that table as
`cuenta,debitos,creditos` (S the debits, H the credits; a movement of neither nature is in
neither), the form quorvat-run --conciliar reads. The sums are Calc's, in IEEE doubles:
exact for the demo's pesos and cents, to about 15 significant digits beyond.

Runs on Debian's own Python with LibreOffice's bridge (python3-uno, which LibreOffice
installs), in a profile of its own that it removes, so an open LibreOffice is not
disturbed. No macro: the document is never saved.
"""

import argparse
import csv
import decimal
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.sheet.DataPilotFieldOrientation import COLUMN, DATA, ROW
from com.sun.star.sheet.GeneralFunction import SUM
from com.sun.star.table import CellAddress

CAMPOS = 34
INDICADOR, CUENTA, IMPORTE = 12, 13, 16  # fields 13, 14 and 17, from 0
DEBITO, CREDITO = "S", "H"
# The character sets of the import (LibreOffice's numbers): UTF-8 and Windows-1252.
JUEGOS = {"utf-8": "76", "cp1252": "1252"}


def propiedad(nombre, valor):
    p = PropertyValue()
    p.Name = nombre
    p.Value = valor
    return p


def opciones(codificacion, separador):
    """The text import's options: tab, no text delimiter, the character set, from line 1,
    then each column's type: text (2) but the amount, an English number (10), or under a
    decimal comma a number of Spanish (Colombia), 9226, which reads "1234,5"."""
    tipo = "10" if separador == "." else "1"
    columnas = "/".join("%d/%s" % (i, tipo if i == IMPORTE + 1 else "2") for i in range(1, CAMPOS + 2))
    texto = "9,0,%s,1,%s" % (JUEGOS[codificacion], columnas)
    return texto if separador == "." else texto + ",9226"


def conectar(tuberia, calc, espera=60):
    local = uno.getComponentContext()
    resolutor = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    hasta = time.monotonic() + espera
    while True:
        try:
            return resolutor.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % tuberia)
        except Exception:
            if calc.poll() is not None:
                raise SystemExit("balanza_calc.py: LibreOffice terminó antes de atender (soffice %d)" % calc.returncode)
            if time.monotonic() > hasta:
                raise SystemExit("balanza_calc.py: LibreOffice no atendió en %d s" % espera)
            time.sleep(0.1)


def cifra(valor):
    """A cell's number as Calc shows it, to 15 significant digits (a double's sum of cents
    may hold 3527014.1500000004), as decimal text, never an exponent; "" is an empty cell, 0."""
    if valor == "":
        return "0"
    texto = format(decimal.Decimal("%.15g" % valor).normalize(), "f")
    return "0" if texto == "-0" else texto


def balanza(escritorio, archivo, codificacion, separador):
    """The pivot table's rows: (account, debits, credits)."""
    doc = escritorio.loadComponentFromURL(
        uno.systemPathToFileUrl(os.path.abspath(archivo)), "_blank", 0,
        (propiedad("FilterName", "Text - txt - csv (StarCalc)"),
         propiedad("FilterOptions", opciones(codificacion, separador)), propiedad("Hidden", True)))
    if doc is None:
        raise SystemExit("balanza_calc.py: LibreOffice no abrió %s" % archivo)
    try:
        hoja = doc.Sheets.getByIndex(0)
        cursor = hoja.createCursor()
        cursor.gotoEndOfUsedArea(False)
        filas = cursor.RangeAddress.EndRow + 1
        if cursor.RangeAddress.EndColumn < IMPORTE:
            raise SystemExit("balanza_calc.py: %s no tiene los 34 campos del archivo plano" % archivo)
        # A pivot table names its fields by the first row: the titles go above the movements.
        hoja.Rows.insertByIndex(0, 1)
        for i in range(CAMPOS):
            hoja.getCellByPosition(i, 0).String = "campo%d" % (i + 1)
        tabla = hoja.DataPilotTables.createDataPilotDescriptor()
        tabla.SourceRange = hoja.getCellRangeByPosition(0, 0, CAMPOS - 1, filas).RangeAddress
        campos = tabla.DataPilotFields
        campos.getByIndex(CUENTA).Orientation = ROW
        campos.getByIndex(INDICADOR).Orientation = COLUMN
        importe = campos.getByIndex(IMPORTE)
        importe.Orientation = DATA
        importe.Function = SUM
        tabla.RowGrand = False
        tabla.ColumnGrand = False
        doc.Sheets.insertNewByName("balanza", 1)
        destino = doc.Sheets.getByName("balanza")
        destino.DataPilotTables.insertNewByName("balanza", CellAddress(1, 0, 0), tabla)
        r = destino.DataPilotTables.getByName("balanza").OutputRange
        celdas = destino.getCellRangeByPosition(r.StartColumn, r.StartRow, r.EndColumn, r.EndRow).DataArray
    finally:
        doc.close(True)
    # The row of the field titles: the account's, then one indicator per column.
    titulo = next(i for i, fila in enumerate(celdas) if fila[0] == "campo%d" % (CUENTA + 1))
    columnas = celdas[titulo]
    d = columnas.index(DEBITO) if DEBITO in columnas else None
    c = columnas.index(CREDITO) if CREDITO in columnas else None
    for fila in celdas[titulo + 1:]:
        yield fila[0], cifra(fila[d] if d is not None else ""), cifra(fila[c] if c is not None else "")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--codificacion", choices=sorted(JUEGOS), default="utf-8", help="utf-8 (PaginaCodigos=65001) or cp1252")
    ap.add_argument("--decimal", choices=(".", ","), default=".", help="the decimal separator of the amounts (SeparadorDecimal)")
    ap.add_argument("archivo")
    a = ap.parse_args(argv)
    if not os.path.isfile(a.archivo):
        raise SystemExit("balanza_calc.py: %s no existe" % a.archivo)
    perfil = tempfile.mkdtemp(prefix="balanza_calc.")
    tuberia = "balanza_calc.%d" % os.getpid()
    calc = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(perfil),
         "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % tuberia],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        escritorio = None
        ctx = conectar(tuberia, calc)
        escritorio = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        salida = csv.writer(sys.stdout, lineterminator="\n")
        salida.writerow(("cuenta", "debitos", "creditos"))
        for fila in balanza(escritorio, a.archivo, a.codificacion, a.decimal):
            salida.writerow(fila)
    finally:
        try:
            if escritorio is not None:
                escritorio.terminate()
        except Exception:
            pass  # the bridge goes down with the office: nothing more to tell it
        try:
            calc.wait(30)
        except subprocess.TimeoutExpired:
            calc.kill()
            calc.wait()
        shutil.rmtree(perfil, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
