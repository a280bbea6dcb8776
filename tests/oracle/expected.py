#!/usr/bin/env python3
"""Expected interface files of a process date, worked out independently of the product.

Reads the posting movements of a date from the payroll database, builds the 34-field
interface record of every movement by the rules of the record layout, and writes the
expected flat file and JSON file byte for byte: the single-byte code page (1252 unless
told), CR LF after every line, no byte-order mark.

    expected.py --sqlite FILE --fecha 31/10/2020 [--empresa 1] [--decimal .]
                [--flat OUT] [--json OUT] [--outdir DIR] [--list]
    expected.py --pg CONNINFO ...   (the movements through psql, in the server's order)
    expected.py --sqlite FILE --fecha 31/10/2020 --comprobantes DIR [--puente ACCOUNT]
                (the ledger posting files of the ledger movements NM_NCMOV instead)
    expected.py --columnas
                (the movement query's select list, one column a line, as the
                interface's test compares it with the product's table of movement fields)

--outdir DIR writes both files under the product's own names
(ArchivoPlano_QNmPlimo_DDMMYYYY.txt, Json_QNmPlimo_DDMMYYYY.json). --list prints, per
movement, its document number and the non-empty fields, for reading against
db/demo/coverage.md. A date without movements writes no file and exits with status 3.

Where the product settles what the rules leave open, the oracle does the same:
- field 13 (D/C Ind.) is empty for a nature other than "C" or "D" (--repeat-nature gives
  the other reading: the previous movement's indicator);
- the movement query has no ORDER BY, so the rows come in the order the database returns
  them: the same query is run here, on the same database kind.
Python 3 standard library only (psql for PostgreSQL).
"""

import argparse
import csv
import datetime
import decimal
import io
import os
import sqlite3
import subprocess
import sys

# The movement query of the interface, with its parameter as a literal date.
MOVEMENT_COLUMNS = [
    "COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_INTE", "COD_CONT", "CAM_RELA", "COD_CONC", "TIP_CONT",
    "VAL_TRAN", "NAT_TRAN", "CUE_PART", "COD_CUEN", "CUE_CONT", "OBS_ERVA", "SUB_CUE1", "SUB_CUE2",
    "SUB_CUE3", "SUB_CUE4", "SUB_CUE5", "SUB_CTR1", "SUB_CTR2", "SUB_CTR3", "SUB_CTR4", "SUB_CTR5",
    "NRO_DOCU", "FEC_DOCU", "EST_MOVI", "CCO_RELA", "COD_TREL", "ACT_USUA", "ACT_ESTA", "ACT_HORA",
]


def movement_select():
    return [("B." if c == "COD_INTE" else "D.") + c for c in MOVEMENT_COLUMNS]


def movement_query(date_literal, company):
    return ("SELECT " + ", ".join(movement_select()) + "\n"
            "FROM NM_DNCMO D, BI_EMPLE B\n"
            "WHERE B.COD_EMPR = D.COD_EMPR\n"
            "AND B.COD_EMPL = D.COD_EMPL\n"
            "AND FEC_PROC = " + date_literal + "\n"
            "AND D.COD_EMPR = %d" % company)


ACCOUNT_NAME_WIDTH = 60  # the calculated account-name field of the walked data set
FIELDS = 34  # the record's fields, CAMPO1 to CAMPO34

CLASSIFICATION = {"N": "NOMINA", "A": "PARAFISCALES", "S": "SEGURIDAD SOCIAL", "P": "PROVISIONES", "O": "OTROS"}
MONTHS = ["ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE",
          "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"]
CONCEPTS = {}
for codes, concept in (((1100, 1101, 1103, 1104), "500122"), ((1105, 1106), "500123"), ((1107,), "500120"),
                       ((1109,), "500124"), ((1111,), "500127"), ((1150, 1364), "500130"), ((1152,), "500128"),
                       ((1250,), "500126"), ((5180, 5182, 5402), "500129")):
    for code in codes:
        CONCEPTS[code] = concept


def trim(text):
    """Removes leading and trailing characters whose code is 32 or less."""
    start, end = 0, len(text)
    while start < end and ord(text[start]) <= 32:
        start += 1
    while end > start and ord(text[end - 1]) <= 32:
        end -= 1
    return text[start:end]


def as_read(value):
    """A text field as the data set delivers it: null reads as empty."""
    return "" if value is None else str(value)


def number_text(value, sep):
    """General form: at most 15 significant digits, no trailing zeros, no grouping;
    scientific only below 0.00001 or with 16 or more integer digits."""
    if value is None:
        return ""
    value = float(value)
    if value == 0:
        return "0"
    mantissa, exponent = ("%.14e" % value).split("e")
    exponent = int(exponent)  # value = d.ddd... x 10^exponent after rounding to 15 digits
    negative = mantissa.startswith("-")
    digits = mantissa.lstrip("-").replace(".", "").rstrip("0") or "0"
    sign = "-" if negative else ""
    if exponent < -5 or exponent >= 15:
        text = digits[0] + (sep + digits[1:] if len(digits) > 1 else "")
        return sign + text + "E" + str(exponent)
    if exponent >= 0:
        whole = digits[:exponent + 1].ljust(exponent + 1, "0")
        frac = digits[exponent + 1:]
    else:
        whole = "0"
        frac = "0" * (-exponent - 1) + digits
    return sign + whole + (sep + frac if frac else "")


def exact_text(value, sep):
    """General form of an exact decimal sum: its own digits when they fit the general form
    (at most 15 significant digits, under 16 integer digits, not below 0.00001), else
    rounded as number_text rounds."""
    if value == 0:
        return "0"
    plain = format(value, "f")
    if "." in plain:
        plain = plain.rstrip("0").rstrip(".")
    digits = plain.lstrip("-").replace(".", "")
    whole = plain.lstrip("-").split(".")[0]
    significant = len(digits.lstrip("0"))
    if significant <= 15 and len(whole) < 16 and abs(value) >= decimal.Decimal("0.00001"):
        return plain.replace(".", sep)
    return number_text(float(value), sep)


def written_amount(text, sep):
    """The exact value of an amount as a line writes it (empty is 0)."""
    return decimal.Decimal(text.replace(sep, ".")) if text else decimal.Decimal(0)


def json_string_body(text):
    """RFC 8259: the quotation mark, the reverse solidus and U+0000..U+001F are escaped."""
    out = []
    short = {'"': '\\"', "\\": "\\\\", "\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t"}
    for ch in text:
        if ch in short:
            out.append(short[ch])
        elif ord(ch) < 0x20:
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def build_record(row, account_name, date, position, sep, previous_nature):
    """The fields of one movement. Returns (fields, nature indicator written)."""
    f = [""] * (FIELDS + 1)  # f[1] .. f[FIELDS]
    date_text = date.strftime("%d.%m.%Y")
    classification = CLASSIFICATION.get(as_read(row["TIP_CONT"]), "NO INCLUIDO")
    period = classification + " " + MONTHS[int(date.strftime("%m")) - 1] + " " + date.strftime("%Y")
    sub_cue2 = as_read(row["SUB_CUE2"])
    sub_cue2_t = trim(sub_cue2)
    nature = trim(as_read(row["NAT_TRAN"]))
    cco = as_read(row["CCO_RELA"])
    cco_t = trim(cco)

    f[1] = date_text
    f[2] = "SN"
    f[4] = date_text
    f[5] = "COP"
    f[8] = period
    f[9] = period
    f[10] = str(position)
    f[11] = "O"
    f[12] = sub_cue2_t
    if nature == "C":
        f[13] = "H"
    elif nature == "D":
        f[13] = "S"
    elif previous_nature is not None:
        f[13] = previous_nature
    if sub_cue2 == "K":
        third = trim(as_read(row["COD_TREL"]))
        f[14] = third if third not in ("", "0") else trim(as_read(row["SUB_CUE1"]))
    else:
        f[14] = trim(as_read(row["SUB_CUE1"]))
    f[17] = number_text(row["VAL_TRAN"], sep)
    f[19] = as_read(row["COD_INTE"])
    f[25] = trim(as_read(row["COD_CUEN"])) + " - " + trim(account_name)
    if sub_cue2_t == "S":
        f[27] = "Z2"
    if cco_t[:1] in ("D", "C", "I"):
        f[28] = cco_t
    if len(cco) <= 10:
        f[29] = cco_t
    if sub_cue2_t == "S":
        f[33] = number_text(row["COD_EMPL"], sep)
    if f[29] != "":
        conc = 0 if row["COD_CONC"] is None else int(row["COD_CONC"])
        f[34] = CONCEPTS.get(conc, "")
    return f[1:], f[13]


def flat_line(fields):
    return "".join(v + "\t" for v in fields)


def json_pairs(fields):
    out = []
    for i, v in enumerate(fields, start=1):
        out.append('"CAMPO%d":"%s"%s\r\n' % (i, json_string_body(v), "," if i < len(fields) else ""))
    return "".join(out)


# --- the ledger posting files --------------------------------------------------------------

LEDGER_TITLES = ["Document date", "DocType", "Doc No", "Posting Date", "Curr.", "Rate", "Transl.Date", "Ref.Doc",
                 "Header Text", "ItemNbr", "Document Ind", "AccType", "D/C Ind.", "Account", "New C/code", "AmountLC",
                 "Amount", "Tax Ind", "Bus.Area", "PaymTerms", "PaymMeth", "PaymBlockInd", "Basel.Date", "Allocation",
                 "ItemTxt", "ValueDate", "TaxCode", "WBS", "Cost center", "Profit center", "Posting Key",
                 "Special GL indic", "Invoice Ref", "SCB Ind"]
LEDGER_NAME_WIDTH = 20  # the calculated account-name field of the ledger data set
PER_FILE = 992


def ledger_line(row, name, date, item, sep):
    f = [""] * (len(LEDGER_TITLES) + 1)  # the ledger's own columns, whatever the record has
    date_text = date.strftime("%d.%m.%Y")
    period = (CLASSIFICATION.get(as_read(row["TIP_CONT"]), "NO INCLUIDO") + " " +
              MONTHS[date.month - 1] + " " + date.strftime("%Y"))
    sub_cue2 = as_read(row["SUB_CUE2"])
    cco = as_read(row["CCO_RELA"])
    f[1], f[2], f[4], f[5] = date_text, "AC", date_text, "CO$"
    f[8] = f[9] = period
    f[10] = str(item)
    f[11] = "O"
    f[12] = trim(sub_cue2)
    f[13] = trim(as_read(row["NAT_TRAN"]))
    third = trim(as_read(row["COD_TREL"]))
    f[14] = third if sub_cue2 == "K" and third not in ("", "0") else trim(as_read(row["SUB_CUE1"]))
    f[17] = number_text(row["VAL_TRAN"], sep)
    f[19] = "CBA"
    f[22] = "A" if sub_cue2 == "K" else ""
    f[25] = trim(as_read(row["COD_CUEN"])) + " - " + trim(name)
    f[27] = "Z2" if trim(sub_cue2) == "S" else ""
    f[28] = trim(cco) if trim(cco)[:1] == "Z" else ""
    f[29] = trim(cco) if cco[:1] != "Z" else ""
    return "".join(v + "\t" for v in f[1:])


def bridge_line(obs, date, debit, credit, item, account, sep):
    date_text = date.strftime("%d.%m.%Y")
    nature = "D" if credit >= debit else "C"
    f = [date_text, "AC", "", date_text, "CO$", "", "", obs, obs, str(item), "O", "S", nature, account, "", "",
         exact_text(abs(debit - credit), sep), "", "CBA", "", "", "", "", "", obs + " - CUENTA PUENTE"]
    return "".join(v + "\t" for v in f)


def ledger_files(rows, names, date, sep, account):
    """[(file name, text)] of the ledger run over the rows in the order given. The file and
    grand totals are the exact sums of the amounts as the lines write them."""
    files = []
    chunks = [rows[i:i + PER_FILE] for i in range(0, len(rows), PER_FILE)] or [[]]
    debit_all = credit_all = decimal.Decimal(0)
    for number, chunk in enumerate(chunks, start=1):
        lines = ["\t".join(LEDGER_TITLES)]
        debit = credit = decimal.Decimal(0)
        for item, row in enumerate(chunk, start=1):
            lines.append(ledger_line(row, account_name(names, row)[:LEDGER_NAME_WIDTH], date, item, sep))
            value = written_amount(number_text(row["VAL_TRAN"], sep), sep)
            if as_read(row["NAT_TRAN"]) == "D":
                debit += value
                debit_all += value
            else:
                credit += value
                credit_all += value
        if len(chunks) > 1:
            lines.append(bridge_line(as_read(chunk[-1]["OBS_ERVA"]), date, debit, credit, len(chunk) + 1, account, sep))
        if number == len(chunks):
            lines.append("\t\t\t\tD\t" + exact_text(debit_all, sep) + "\tC\t" + exact_text(credit_all, sep) + "\r\r")
        name = ("%02d" % number if number <= 99 else str(number)) + "-Comprobantes"
        files.append((name, "".join(l + "\r\n" for l in lines)))
    return files


# --- reading the database ------------------------------------------------------------

def read_sqlite(path, date, company):
    con = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    try:
        con.row_factory = sqlite3.Row
        rows = [dict(r) for r in con.execute(movement_query("'" + date.strftime("%Y-%m-%d") + " 00:00:00'", company))]
        names = {}
        for r in con.execute("SELECT COD_CONT, COD_CUEN, NOM_CUEN FROM NM_NCMCO WHERE COD_EMPR = ?", (company,)):
            names[(r["COD_CONT"], r["COD_CUEN"])] = r["NOM_CUEN"]
        return rows, names
    finally:
        con.close()


NULL_MARK = "\x01NULL\x01"


def psql_rows(conninfo, sql):
    out = subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "--csv", "-P", "null=" + NULL_MARK,
                          "-d", conninfo, "-c", sql],
                         check=True, stdout=subprocess.PIPE, env=dict(os.environ, PGCLIENTENCODING="UTF8")).stdout
    reader = csv.reader(io.StringIO(out.decode("utf-8"), newline=""))
    header = [h.upper() for h in next(reader)]
    return [{k: (None if v == NULL_MARK else v) for k, v in zip(header, rec)} for rec in reader]


def read_pg(conninfo, date, company):
    rows = psql_rows(conninfo, movement_query("CAST('" + date.strftime("%Y-%m-%d") + " 00:00:00' AS TIMESTAMP)", company))
    for r in rows:  # psql prints numbers as text: the exact shortest form of the double
        for c in ("COD_EMPL", "VAL_TRAN"):
            r[c] = None if r[c] is None else float(r[c])
        for c in ("COD_EMPR", "COD_CONT", "COD_CONC"):
            r[c] = None if r[c] is None else int(r[c])
    names = {}
    for r in psql_rows(conninfo, "SELECT COD_CONT, COD_CUEN, NOM_CUEN FROM NM_NCMCO WHERE COD_EMPR = %d" % company):
        names[(int(r["COD_CONT"]), r["COD_CUEN"])] = r["NOM_CUEN"]
    return rows, names


LEDGER_QUERY = "SELECT * FROM NM_NCMOV WHERE COD_EMPR = %d AND FEC_PROC = "


def read_ledger_sqlite(path, date, company):
    con = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    try:
        con.row_factory = sqlite3.Row
        return [dict(r) for r in con.execute(LEDGER_QUERY % company + "'" + date.strftime("%Y-%m-%d") + " 00:00:00'")]
    finally:
        con.close()


def read_ledger_pg(conninfo, date, company):
    rows = psql_rows(conninfo, LEDGER_QUERY % company + "CAST('" + date.strftime("%Y-%m-%d") + " 00:00:00' AS TIMESTAMP)")
    for r in rows:
        r["VAL_TRAN"] = None if r["VAL_TRAN"] is None else float(r["VAL_TRAN"])
        r["COD_CONT"] = None if r["COD_CONT"] is None else int(r["COD_CONT"])
    return rows


def account_name(names, row):
    """The account of the movement's chart with the movement's code as read, in the
    current company; no row gives an empty name."""
    if row["COD_CUEN"] is None or row["COD_CONT"] is None:
        return ""
    return as_read(names.get((row["COD_CONT"], row["COD_CUEN"]), ""))[:ACCOUNT_NAME_WIDTH]


# --- output ------------------------------------------------------------------------------

def render(rows, names, date, sep, repeat_nature=False):
    """Returns (flat text, JSON text, records) of the movements in the order given."""
    flat, js, records = [], ["[{\r\n"], []
    previous = None
    for position, row in enumerate(rows):
        fields, nature = build_record(row, account_name(names, row), date, position, sep,
                                      previous if repeat_nature else None)
        previous = nature
        records.append((row, fields))
        flat.append(flat_line(fields) + "\r\n")
        if position > 0:
            js.append("},{\r\n")
        js.append(json_pairs(fields))
    js.append("}]\r\n")
    return "".join(flat), "".join(js), records


def encode(text, codepage):
    return text.encode("cp%d" % codepage, errors="replace")


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def parse_date(text):
    for fmt in ("%d/%m/%Y", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, fmt).date()
        except ValueError:
            pass
    raise SystemExit("expected.py: unreadable date %r (dd/mm/yyyy or yyyy-mm-dd)" % text)


def main(argv):
    if argv == ["--columnas"]:
        print("\n".join(movement_select()))
        return 0
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    src = ap.add_mutually_exclusive_group(required=True)
    src.add_argument("--sqlite", metavar="FILE")
    src.add_argument("--pg", metavar="CONNINFO")
    ap.add_argument("--fecha", required=True, help="process date, dd/mm/yyyy or yyyy-mm-dd")
    ap.add_argument("--empresa", type=int, default=1, help="current company (account-name lookups)")
    ap.add_argument("--decimal", default=".", help="regional decimal separator")
    ap.add_argument("--codepage", type=int, default=1252)
    ap.add_argument("--flat", metavar="OUT")
    ap.add_argument("--json", metavar="OUT")
    ap.add_argument("--outdir", metavar="DIR")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--comprobantes", metavar="DIR",
                    help="write the ledger posting files of NM_NCMOV (01-Comprobantes ...) into DIR instead")
    ap.add_argument("--puente", default="", help="bridge account of the ledger files")
    ap.add_argument("--repeat-nature", action="store_true",
                    help="field 13 repeats the previous indicator for other natures")
    a = ap.parse_args(argv)
    if len(a.decimal) != 1:
        raise SystemExit("expected.py: --decimal takes one character")

    date = parse_date(a.fecha)
    if a.comprobantes:
        _, names = read_sqlite(a.sqlite, date, a.empresa) if a.sqlite else read_pg(a.pg, date, a.empresa)
        rows = read_ledger_sqlite(a.sqlite, date, a.empresa) if a.sqlite else read_ledger_pg(a.pg, date, a.empresa)
        for name, text in ledger_files(rows, names, date, a.decimal, a.puente):
            write_bytes(os.path.join(a.comprobantes, name), encode(text, a.codepage))
        return 0
    rows, names = read_sqlite(a.sqlite, date, a.empresa) if a.sqlite else read_pg(a.pg, date, a.empresa)
    if not rows:
        print("No hay movimientos para procesar en la fecha de proceso", file=sys.stderr)
        return 3
    flat, js, records = render(rows, names, date, a.decimal, a.repeat_nature)

    ddmmyyyy = date.strftime("%d%m%Y")
    targets = []
    if a.outdir:
        targets += [(os.path.join(a.outdir, "ArchivoPlano_QNmPlimo_" + ddmmyyyy + ".txt"), flat),
                    (os.path.join(a.outdir, "Json_QNmPlimo_" + ddmmyyyy + ".json"), js)]
    if a.flat:
        targets.append((a.flat, flat))
    if a.json:
        targets.append((a.json, js))
    for path, text in targets:
        write_bytes(path, encode(text, a.codepage))
    if a.list:
        for row, fields in records:
            shown = "; ".join("%d %r" % (i, v) for i, v in enumerate(fields, start=1)
                              if v != "" and i not in (1, 2, 4, 5, 11))
            print(as_read(row["NRO_DOCU"]) + ": " + shown)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
