#!/usr/bin/env python3
"""Writes the demo data of the payroll database.

Deterministic and standard library only; its output is committed, so nothing is generated
at demo time. Run it again after changing it (db/tests/check-demo.sh fails when the
committed files are not what it writes).

Two data sets share the reference rows (countries, companies, programs, web-service
settings): the demo, a balanced payroll as a firm would post it, and the test cases, where
each movement exercises one rule of the interface record (odd texts, extreme amounts,
natures and centres no real payroll holds).

Output (default: the folder of this script; --out DIR to write elsewhere):
  demo.sql             the demo rows, portable between SQLite and PostgreSQL
  casos.sql            the test cases' rows, likewise (db/create-demo --casos)
  logo-sqlite.sql      the company logo as an SQLite blob literal
  logo-postgresql.sql  the same logo as a PostgreSQL bytea
  expected-counts.txt  the lines db/tests/statements.sql prints on the test cases' database
  coverage.md          which test-case movement exercises which rule of the interface record

Every row is checked against db/sqlite/schema.sql (column names, NOT NULL, text widths,
integer ranges, date-time form) before anything is written.
"""

import argparse
import os
import random
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "sqlite", "schema.sql")

DATE = "2020-10-31 00:00:00"        # the process date of the demo
DATE_BEFORE = "2020-10-30 00:00:00"
DATE_AFTER = "2020-11-30 00:00:00"
DATE_EMPR2 = "2020-09-30 00:00:00"
STAMP = "2020-10-31 18:30:00"        # audit time of the rows

# ---------------------------------------------------------------------------------------
# Schema: column order, types and constraints, read from the SQLite schema.


def read_schema(path):
    tables = {}
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"--[^\n]*", "", text)
    for m in re.finditer(r"CREATE TABLE (\w+) \((.*?)\n\);", text, re.S):
        cols = []
        for line in m.group(2).split("\n"):
            line = line.strip().rstrip(",")
            if not line or line.startswith("PRIMARY KEY"):
                continue
            cm = re.match(r"(\w+)\s+(DOUBLE PRECISION|VARCHAR\((\d+)\)|\w+)(.*)$", line)
            if not cm:
                raise SystemExit("generate.py: cannot read column line: " + line)
            cols.append({
                "name": cm.group(1),
                "type": cm.group(2).split("(")[0],
                "width": int(cm.group(3)) if cm.group(3) else None,
                "notnull": "NOT NULL" in cm.group(4)
                           or ("PRIMARY KEY" in cm.group(4)
                               and "AUTOINCREMENT" not in cm.group(4)),
                "default": "DEFAULT" in cm.group(4),
            })
        tables[m.group(1)] = cols
    return tables


TABLES = read_schema(SCHEMA)
DATETIME_RE = re.compile(r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")


def check_row(table, row):
    cols = {c["name"]: c for c in TABLES[table]}
    for name in row:
        if name not in cols:
            raise SystemExit(f"generate.py: {table} has no column {name}")
    for c in TABLES[table]:
        v = row.get(c["name"])
        where = f"{table}.{c['name']} = {v!r}"
        if v is None:
            if c["notnull"] and not c["default"]:
                raise SystemExit(f"generate.py: {where}: the column is NOT NULL")
            continue
        t = c["type"]
        if t == "VARCHAR":
            if not isinstance(v, str) or len(v) > c["width"]:
                raise SystemExit(f"generate.py: {where}: not a text of at most {c['width']}")
        elif t in ("SMALLINT", "INTEGER"):
            lim = 32767 if t == "SMALLINT" else 2147483647
            if not isinstance(v, int) or not -lim - 1 <= v <= lim:
                raise SystemExit(f"generate.py: {where}: not a {t}")
        elif t == "DOUBLE PRECISION":
            if not isinstance(v, (int, float)):
                raise SystemExit(f"generate.py: {where}: not a number")
        elif t == "DATETIME":
            if not isinstance(v, str) or not DATETIME_RE.match(v):
                raise SystemExit(f"generate.py: {where}: not 'YYYY-MM-DD HH:MM:SS'")
        elif t == "TEXT":
            if not isinstance(v, str):
                raise SystemExit(f"generate.py: {where}: not a text")
        elif t == "BLOB":
            raise SystemExit(f"generate.py: {where}: blobs go to the logo files")


def literal(v):
    if v is None:
        return "NULL"
    if isinstance(v, bool):
        raise TypeError(v)
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return repr(v)
    if "\x00" in v:
        raise SystemExit("generate.py: NUL in a text")
    return "'" + v.replace("'", "''") + "'"


class Sql:
    def __init__(self):
        self.lines = []
        self.rows = {}

    def comment(self, text):
        self.lines.append("")
        self.lines.append("-- " + text)

    def insert(self, table, row):
        check_row(table, row)
        # Columns left out are NULL (or their default); that keeps the file small.
        names = [c["name"] for c in TABLES[table] if row.get(c["name"]) is not None]
        self.lines.append(f"INSERT INTO {table} ({', '.join(names)}) VALUES ("
                          + ", ".join(literal(row[n]) for n in names) + ");")
        self.rows.setdefault(table, []).append(row)


# ---------------------------------------------------------------------------------------
# Reference data.

COUNTRIES = [  # COD_PAIS, NOM_PAIS, ABR_PAIS, IND_PAIS, COD_MONE
    (0, "SIN PAÍS", "NA", 0, 0),            # hidden by the lookup's filter cod_pais > 0
    (57, "COLOMBIA", "COL", 57, 1),
    (58, "VENEZUELA", "VEN", 58, 3),
    (593, "ECUADOR", "ECU", 593, 2),
]

DIVISIONS = [  # COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO
    (57, 0, 0, 0, "COLOMBIA"),              # country row: hidden by cod_dpto > 0
    (57, 5, 0, 0, "ANTIOQUIA"),
    (57, 5, 1, 0, "MEDELLÍN"),
    (57, 5, 1, 1, "POPULAR"),
    (57, 5, 1, 10, "LA CANDELARIA"),
    (57, 5, 266, 0, "ENVIGADO"),
    (57, 11, 0, 0, "BOGOTÁ, D.C."),
    (57, 11, 1, 0, "BOGOTÁ, D.C."),
    (57, 11, 1, 1, "USAQUÉN"),
    (57, 11, 1, 2, "CHAPINERO"),
    (57, 11, 1, 3, "SANTA FE"),
    (57, 76, 0, 0, "VALLE DEL CAUCA"),
    (57, 76, 1, 0, "CALI"),
    (57, 76, 109, 0, "BUENAVENTURA"),
    (593, 17, 0, 0, "PICHINCHA"),
    (593, 17, 1, 0, "QUITO"),
    (593, 17, 1, 1, "IÑAQUITO"),
]

PROGRAMS = ["QNmPlimo", "QGnWebse", "QGnLibre", "NOMINA"]

COMPANIES = [  # COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR (company 2 has no logo)
    (1, "QUORVAT DEMOSTRACIÓN S.A.S.", "900123456-7", 57),
    (2, "COMERCIALIZADORA ANDINA DEL ECUADOR S.A.", "1790012345001", 593),
]

# Web-service settings. No database password is kept in the demo (BDE_PASS stays NULL).
WEBSE = [  # COD_EMPR, TIP_SERV, WES_URLU, WES_SERV, WES_PEUR
    (1, "C", "http://127.0.0.1:8089", "Interfaz Contable", "POST"),
    (1, "N", "http://127.0.0.1:8090", "Nómina Electrónica", "POST"),
    (2, "N", "http://127.0.0.1:8091", "Nómina Electrónica", "POST"),  # no type "C"
]

NAME_35 = "APORTES FONDO PENSIONES OBLIGATORIA"
NAME_60 = "DOTACIÓN Y SUMINISTRO A TRABAJADORES, CAPACITACIÓN Y DEPORTE"
assert len(NAME_35) == 35 and len(NAME_60) == 60

# Chart 1 of company 1: account code -> name. SUB_CUE1 is the code itself and SUB_CUE2 the
# account class ("K" for liabilities, "S" otherwise), so that ordinary movements also
# match the posting-detail join on the subaccounts.
CHART_1 = [
    ("510", "SUELDOS"),
    ("510506", "SUELDOS"),
    ("510515", "HORAS EXTRAS Y RECARGOS"),
    ("510518", "COMISIONES"),
    ("510527", "AUXILIO DE TRANSPORTE"),
    ("510530", "CESANTÍAS"),
    ("510533", "INTERESES SOBRE CESANTÍAS"),
    ("510536", "PRIMA DE SERVICIOS"),
    ("510539", "VACACIONES"),
    ("510548", 'BONIFICACIÓN "MERA LIBERALIDAD"'),
    ("510568", "APORTES A ADMINISTRADORAS DE RIESGOS LABORALES"),
    ("510569", "APORTES A ENTIDADES PROMOTORAS DE SALUD"),
    ("510570", NAME_35),
    ("510572", "APORTES CAJAS DE COMPENSACIÓN FAMILIAR"),
    ("510575", " APORTES ICBF"),
    ("510578", "APORTES SENA   "),
    ("510584", "GASTOS MÉDICOS Y DROGAS"),
    ("510595", "OTROS \\ DOTACIÓN"),
    ("510599", NAME_60),
    ("720506", "MANO DE OBRA DIRECTA"),
    ("236505", "RETENCIÓN EN LA FUENTE SALARIOS"),
    ("237005", "APORTES A EPS POR PAGAR"),
    ("237045", "LIBRANZAS"),
    ("238030", "FONDOS DE CESANTÍAS Y/O PENSIONES"),
    ("250505", "SALARIOS POR PAGAR"),
    ("261005", "PROVISIÓN CESANTÍAS"),
    ("261010", "PROVISIÓN INTERESES CESANTÍAS"),
    ("261015", "PROVISIÓN VACACIONES"),
    ("261020", "PROVISIÓN PRIMA DE SERVICIOS"),
]
CHART_1_NAMES = dict(CHART_1)
CHART_1_2 = [("510506", "SUELDOS NIIF"), ("250505", "SALARIOS POR PAGAR NIIF")]
CHART_2_1 = [("510506", "SUELDOS PLANTA DOS"), ("250505", "NÓMINA POR PAGAR DOS"),
             ("510530", "CESANTÍAS DOS")]
MISSING_ACCOUNT = "999999"   # in no chart

EMPLOYEES_1 = [  # COD_EMPL, COD_INTE, NOM_EMPL
    (800, "E01", "CARLOS ANDRÉS PÉREZ"),
    (1020304050, "E02", 'JOSÉ "PEPE" NÚÑEZ ÁLVAREZ DE LA PEÑA'),
    (79555111, " E03 ", "MARÍA FERNANDA GÓMEZ"),
    (52444333, None, "ANA LUCÍA RESTREPO"),
    (1017234567, "MEDELLÍN-Ñ04", "JUAN CAMILO OSPINA"),
    (43210987, "CC43210987-ANTIOQUIA", "LUZ MARINA CASTAÑO"),
    (19888777, "", "PEDRO PABLO LEÓN"),
    (1030111222, "E08", "SANDRA MILENA RÍOS"),
    (1030111333, "E09", "JORGE IVÁN MUÑOZ"),
    (1030111444, "E10", "DIANA CAROLINA QUIÑONES"),
    (1030111555, "E11", "ANDRÉS FELIPE SUÁREZ"),
    (1030111666, "E12", "CLAUDIA PATRICIA DÍAZ"),
    (1030111777, "E13", "LUIS ALBERTO MARTÍNEZ"),
    (1030111888, "E14", "ÁNGELA MARÍA HERNÁNDEZ"),
    (1030111999, "E15", "OSCAR EDUARDO BAÑOL"),
    (80222111, "E16", "RICARDO JOSÉ ZULUAGA"),
    (80222222, "E17", "PAOLA ANDREA CÁRDENAS"),
    (80222333, "E18", "FABIO NELSON ARIZA"),
    (80222444, "E19", "YOLANDA ISABEL GUZMÁN"),
    (80222555, "E20", "HERNÁN DARÍO VÉLEZ"),
]
EMPLOYEES_2 = [
    (800, "X01", "ROSA ELENA CEVALLOS"),    # same identification as E01 of company 1
    (900111222, "X02", "MIGUEL ÁNGEL TORRES"),
    (71222333, "X03", "VERÓNICA PAZMIÑO"),
]
MISSING_EMPLOYEE = 99999999  # in no company

CONCEPT_TABLE = [1100, 1101, 1103, 1104, 1105, 1106, 1107, 1109, 1111, 1150, 1364, 1152,
                 1250, 5180, 5182, 5402]
CONCEPT_CODE = {1100: "500122", 1101: "500122", 1103: "500122", 1104: "500122",
                1105: "500123", 1106: "500123", 1107: "500120", 1109: "500124",
                1111: "500127", 1150: "500130", 1364: "500130", 1152: "500128",
                1250: "500126", 5180: "500129", 5182: "500129", 5402: "500129"}
CONCEPTS_OUTSIDE = [1102, 1108, 1110, 2000, 0, 9999]

# ---------------------------------------------------------------------------------------
# Movements.

_seq = [0]


def movement(**over):
    """One NM_DNCMO row: an ordinary payroll debit of company 1 on the demo date."""
    _seq[0] += 1
    account = over.pop("account", "510506")
    empl = over.pop("empl", 1030111222)
    value = over.pop("value", 150000.0)
    row = {
        "ACT_USUA": "ADMIN", "ACT_HORA": STAMP, "ACT_ESTA": "A",
        "COD_EMPR": 1, "FEC_PROC": DATE, "COD_IPRO": 1,
        "COD_EMPL": empl, "NRO_CONT": "%06d" % (int(empl) % 1000000),
        "COD_CONT": 1, "CAM_RELA": "SAL_BASI", "COD_CONC": 1100, "TIP_CONT": "N",
        "VAL_TRAN": value, "NAT_TRAN": "D",
        "CUE_PART": account, "COD_CUEN": account, "CUE_CONT": "250505",
        "OBS_ERVA": "NÓMINA OCTUBRE 2020",
        "SUB_CUE1": account, "SUB_CUE2": "K" if account.startswith("2") else "S",
        "SUB_CUE3": "", "SUB_CUE4": "", "SUB_CUE5": "",
        "SUB_CTR1": "250505", "SUB_CTR2": "K", "SUB_CTR3": "", "SUB_CTR4": "", "SUB_CTR5": "",
        "NRO_DOCU": "M%04d" % _seq[0], "FEC_DOCU": DATE, "EST_MOVI": "A",
        "CCO_RELA": "101", "COD_TREL": "0",
        "CCO_PART": 101, "CCO_CONT": 101, "TER_PART": None, "TER_CONT": None,
        "CLA_PART": "GA", "CLA_CONT": "PA", "MAN_SCME": "N", "TIP_NOMI": "M",
        "TIP_REGC": "CP", "TIP_REGP": "PA", "COD_TCXP": None, "COD_TCXC": None,
        "POR_DIST": 100.0, "FEC_REGI": STAMP, "VAL_BASE": value,
        "TIP_REGI": "MV", "COD_CCOS": 101, "COD_TERC": None, "COD_CLAV": None,
        "TIP_GRUP": "N", "REG_PROC": "N", "NOV_SGSS": "N",
    }
    row.update(over)
    return row


# Rows that each exercise one rule (company 1, demo date). Each entry: the rule, the
# expected interface fields (record layout) or other effect, and the movement.
RULES = []


def rule(section, what, expect, **over):
    over.setdefault("OBS_ERVA", "Regla: " + what)   # shows in the form's grid
    row = movement(**over)
    RULES.append((section, what, expect, row))
    return row


def build_rules():
    rule("example", "the documented example record",
         "1,4 '31.10.2020'; 8,9 'NOMINA OCTUBRE 2020'; 12 'S'; 13 'S'; 14 '510'; 17 '150'; "
         "19 'E01'; 25 '510 - SUELDOS'; 27 'Z2'; 28 empty; 29 '101'; 33 '800'; 34 '500122'",
         empl=800, account="510", value=150.0, SUB_CUE2="S", CCO_RELA="101", COD_CONC=1100,
         OBS_ERVA="Ejemplo del registro de interfaz")

    # Classification text from TIP_CONT as read.
    for tip, text in [("A", "PARAFISCALES"), ("S", "SEGURIDAD SOCIAL"), ("P", "PROVISIONES"),
                      ("O", "OTROS"), ("X", "NO INCLUIDO"), (" ", "NO INCLUIDO"),
                      ("", "NO INCLUIDO"), (None, "NO INCLUIDO"), ("n", "NO INCLUIDO")]:
        rule("TIP_CONT", "TIP_CONT %s" % ("NULL" if tip is None else repr(tip)),
             "8,9 '%s OCTUBRE 2020'" % text, TIP_CONT=tip,
             OBS_ERVA="Clasificación %s" % text)

    # SUB_CUE2 and the account rule.
    rule("SUB_CUE2", "SUB_CUE2 'S ' (blank after)",
         "12 'S'; 27 'Z2'; 33 the identification '1020304050'; 14 Trim(SUB_CUE1)",
         empl=1020304050, SUB_CUE2="S ")
    rule("SUB_CUE2", "SUB_CUE2 's' (lower case)", "12 's'; 27 and 33 empty", SUB_CUE2="s")
    rule("SUB_CUE2", "SUB_CUE2 'C'", "12 'C'; 27 and 33 empty", SUB_CUE2="C")
    rule("SUB_CUE2", "SUB_CUE2 ''", "12 empty; 27 and 33 empty", SUB_CUE2="")
    rule("SUB_CUE2", "SUB_CUE2 NULL", "12 empty; 27 and 33 empty; not in NM_NCMOV",
         SUB_CUE2=None)
    rule("account", "SUB_CUE2 'K', COD_TREL '900123456'", "12 'K'; 14 '900123456'",
         account="250505", SUB_CUE2="K", COD_TREL="900123456")
    rule("account", "SUB_CUE2 'K', COD_TREL ' 900 '", "14 '900'",
         account="250505", SUB_CUE2="K", COD_TREL=" 900 ")
    rule("account", "SUB_CUE2 'K', COD_TREL '0'", "14 '250505' (SUB_CUE1)",
         account="250505", SUB_CUE2="K", COD_TREL="0")
    rule("account", "SUB_CUE2 'K', COD_TREL ' 0 '", "14 '250505' (Trim gives '0')",
         account="250505", SUB_CUE2="K", COD_TREL=" 0 ")
    rule("account", "SUB_CUE2 'K', COD_TREL ''", "14 '250505'",
         account="250505", SUB_CUE2="K", COD_TREL="")
    rule("account", "SUB_CUE2 'K', COD_TREL '   '", "14 '250505'",
         account="250505", SUB_CUE2="K", COD_TREL="   ")
    rule("account", "SUB_CUE2 'K', COD_TREL NULL", "14 '250505'",
         account="250505", SUB_CUE2="K", COD_TREL=None)
    rule("account", "SUB_CUE2 'K ' (blank after), COD_TREL '900123456'",
         "12 'K'; 14 '250505': the untrimmed SUB_CUE2 is not 'K'",
         account="250505", SUB_CUE2="K ", COD_TREL="900123456")
    rule("account", "SUB_CUE2 ' K' (blank before), COD_TREL '900123456'",
         "12 'K'; 14 '250505'", account="250505", SUB_CUE2=" K", COD_TREL="900123456")
    rule("account", "SUB_CUE1 ' 510506 ' with blanks, SUB_CUE2 'S'", "14 '510506'",
         SUB_CUE1=" 510506 ")

    # Debit/credit indicator.
    rule("NAT_TRAN", "NAT_TRAN 'C'", "13 'H'; ledger: credit total", NAT_TRAN="C",
         account="250505", SUB_CUE2="K")
    rule("NAT_TRAN", "NAT_TRAN 'X'",
         "13 repeats the previous movement's indicator ('H' after M0026 when the walk "
         "follows insertion order); ledger: credit total",
         NAT_TRAN="X")
    rule("NAT_TRAN", "NAT_TRAN ' '", "13 as for 'X'; ledger: credit total", NAT_TRAN=" ")

    # Cost centres: fields 28 (first character D, C or I) and 29 (at most 10 as read).
    for cco, expect in [
            ("  D-01", "28 'D-01'; 29 'D-01' (6 characters as read)"),
            ("C12345678901", "28 'C12345678901'; 29 and 34 empty"),
            ("C123456789", "28 and 29 'C123456789' (exactly 10)"),
            ("I-200", "28 and 29 'I-200'"),
            ("Z-100", "28 empty; 29 'Z-100'; ledger: column 28 only"),
            ("  Z-7", "28 empty; 29 'Z-7'; ledger: 28 and 29 'Z-7' (as read starts with a blank)"),
            ("1001", "28 empty; 29 '1001'; ledger: column 29 only"),
            ("d-01", "28 empty (case-sensitive); 29 'd-01'"),
            ("   101    ", "29 '101' (10 characters as read)"),
            ("   101     ", "29 and 34 empty (11 characters as read, 3 trimmed)"),
            ("12345678901", "29 and 34 empty although COD_CONC 1100"),
            ("D-PROYECTO ESPECIAL INFRAESTRUCTURA 2020",
             "28 the whole text (40 characters); 29 and 34 empty; NM_NCMOV keeps its first 30"),
            ("", "28, 29 and 34 empty"),
            (None, "28, 29 and 34 empty")]:
        rule("CCO_RELA", "CCO_RELA %s" % ("NULL" if cco is None else repr(cco)), expect,
             CCO_RELA=cco, COD_CONC=1100)

    # Concept codes: every entry of the table with a short cost centre, then codes outside.
    for conc in CONCEPT_TABLE:
        rule("COD_CONC", "COD_CONC %d" % conc, "34 '%s'" % CONCEPT_CODE[conc],
             COD_CONC=conc, CCO_RELA="205")
    for conc in CONCEPTS_OUTSIDE:
        rule("COD_CONC", "COD_CONC %d" % conc, "34 empty (29 '205')", COD_CONC=conc,
             CCO_RELA="205")
    rule("COD_CONC", "COD_CONC NULL", "reads as 0: 34 empty; not in NM_NCMOV",
         COD_CONC=None, CCO_RELA="205")

    # Account names.
    rule("name", "account missing from the chart", "25 '999999 - '",
         account=MISSING_ACCOUNT)
    rule("name", "chart 2 (COD_CONT 2) holds another name", "25 '510506 - SUELDOS NIIF'",
         COD_CONT=2)
    rule("name", "chart 3 has no accounts", "25 '510506 - '", COD_CONT=3)
    rule("name", "name with a double quote", "25 '510548 - BONIFICACIÓN \"MERA LIBERALIDAD\"'; "
         "escaped in the JSON pair text, unchanged in the flat line", account="510548")
    rule("name", "name of 35 characters", "25 whole; the ledger name keeps 20",
         account="510570")
    rule("name", "name of 60 characters", "25 whole", account="510599")
    rule("name", "name with a backslash", "25 '510595 - OTROS \\ DOTACIÓN'; escaped in JSON",
         account="510595")
    rule("name", "name with a leading blank", "25 '510575 - APORTES ICBF'",
         account="510575")
    rule("name", "name with trailing blanks", "25 '510578 - APORTES SENA'",
         account="510578")
    rule("name", "COD_CUEN '  510506' (blanks before)",
         "the lookup takes COD_CUEN as read and finds nothing: 25 '510506 - '",
         COD_CUEN="  510506")
    rule("name", "COD_CUEN NULL", "25 ' - '; not in NM_NCMOV", COD_CUEN=None)

    # Amounts.
    for value, expect in [
            (12.5, "17 '12.5' or '12,5' by the decimal separator"),
            (None, "17 empty; not in NM_NCMOV"),
            (0.0, "17 '0'"),
            (-250.75, "17 '-250.75'"),
            (0.000001, "17 in scientific notation (below 0.00001)"),
            (1e16, "17 in scientific notation (17 integer digits)"),
            (1234567890123456.0, "17 in scientific notation (16 integer digits)"),
            (999999999999999.0, "17 '999999999999999' (15 digits)"),
            (1234567.891, "17 '1234567.891'"),
            (0.1 + 0.2, "17 '0.3' (15 significant digits)"),
            (123456789.123456789, "17 '123456789.123457'")]:
        rule("VAL_TRAN", "VAL_TRAN %s" % ("NULL" if value is None else repr(value)), expect,
             value=value)

    # Employees and the join.
    rule("employee", "COD_INTE ' E03 ' with blanks", "19 ' E03 ' as read", empl=79555111)
    rule("employee", "COD_INTE NULL", "19 empty", empl=52444333)
    rule("employee", "COD_INTE ''", "19 empty", empl=19888777)
    rule("employee", "COD_INTE with accented letters", "19 'MEDELLÍN-Ñ04'", empl=1017234567)
    rule("employee", "COD_INTE of 20 characters", "19 'CC43210987-ANTIOQUIA'", empl=43210987)
    rule("employee", "employee whose name has a double quote and accents (NOM_EMPL)",
         "record as usual (the name is not part of the record); 33 '1020304050'",
         empl=1020304050)
    rule("employee", "employee missing from BI_EMPLE",
         "dropped by the join of the movement query; still in NM_NCMOV",
         empl=MISSING_EMPLOYEE)


FILLER = 230   # ordinary movements of company 1 on the demo date


def build_fillers(rng):
    """Ordinary movements that mix the same values, for volume and variety."""
    accounts = [a for a, _ in CHART_1]
    concepts = CONCEPT_TABLE + CONCEPTS_OUTSIDE
    tips = ["N", "N", "N", "A", "S", "P", "O"]
    centres = ["101", "102", "205", "D-01", "C-300", "I-450", "Z-900", "1001",
               "C12345678901", "  D-02", "ADMINISTRACIÓN"]
    trels = ["900123456", "0", "", " 860007336 "]
    rows = []
    for i in range(FILLER):
        account = accounts[i % len(accounts)]
        empl = EMPLOYEES_1[i % len(EMPLOYEES_1)][0]
        value = round(rng.uniform(1000, 5000000), 2)
        sub2 = "K" if account.startswith("2") else ["S", "S", "C", "P"][i % 4]
        rows.append(movement(
            account=account, empl=empl, value=value,
            COD_CONC=concepts[i % len(concepts)], TIP_CONT=tips[i % len(tips)],
            NAT_TRAN="D" if i % 3 else "C", SUB_CUE2=sub2,
            COD_TREL=trels[i % len(trels)] if sub2 == "K" else "0",
            CCO_RELA=centres[i % len(centres)],
            OBS_ERVA="Movimiento %d de la nómina de octubre" % (i + 1)))
    return rows


def build_other(rng):
    """Movements the date condition must leave out, and those of company 2."""
    other = []
    for date, n in [(DATE_BEFORE, 6), (DATE_AFTER, 5)]:
        for i in range(n):
            other.append(movement(FEC_PROC=date, FEC_DOCU=date,
                                  empl=EMPLOYEES_1[i][0], value=round(rng.uniform(1000, 90000), 2),
                                  OBS_ERVA="Otra fecha de proceso"))
    # Company 2 on the demo date: the movement query has no company condition, so these
    # rows are returned too (with company 2's internal codes).
    for i, (empl, _, _) in enumerate(EMPLOYEES_2 * 2):
        other.append(movement(COD_EMPR=2, empl=empl, account=["510506", "250505", "510530"][i % 3],
                              value=round(rng.uniform(1000, 90000), 2),
                              NAT_TRAN="D" if i % 2 == 0 else "C",
                              OBS_ERVA="Empresa 2, misma fecha"))
    # Company 2 with an identification that only company 1 has: dropped by the join.
    other.append(movement(COD_EMPR=2, empl=1020304050, OBS_ERVA="Empresa 2 sin empleado"))
    # Company 2 on another date.
    for i in range(3):
        other.append(movement(COD_EMPR=2, FEC_PROC=DATE_EMPR2, FEC_DOCU=DATE_EMPR2,
                              empl=EMPLOYEES_2[i][0], value=1000.0 * (i + 1),
                              OBS_ERVA="Empresa 2, otra fecha"))
    return other


NCMOV_REQUIRED = [c["name"] for c in TABLES["NM_NCMOV"] if c["notnull"]]


def ledger_row(d, seq):
    """The ledger movement that mirrors a posting-detail movement, or None when the
    detail row leaves a column empty that the ledger requires."""
    row = {c["name"]: d.get(c["name"]) for c in TABLES["NM_NCMOV"] if c["name"] in d}
    row["CAS_CONT"] = seq
    if row.get("CCO_RELA") is not None:
        row["CCO_RELA"] = row["CCO_RELA"][:30]
    if any(row.get(n) is None for n in NCMOV_REQUIRED):
        return None
    return row


# ---------------------------------------------------------------------------------------
# The demo: the October 2020 payroll of company 1 as a firm would post it. Every employee
# gets salary, transport allowance (up to two minimum wages), the health and pension
# deductions (4 % each), the net pay and the month's provisions; amounts are whole pesos,
# so each employee's debits equal the credits exactly.

MINIMUM_WAGE = 877803       # 2020
TRANSPORT = 102854          # 2020, for salaries up to two minimum wages
SALARIES = [877803, 980000, 1100000, 1250000, 1450000, 1700000, 2100000, 2600000,
            3200000, 4100000, 5300000, 7500000]
DEMO_EMPLOYEES = 80         # about 1,000 movements: the ledger needs two files and a bridge
DEMO_CENTRES = ["101", "102", "205", "310"]   # administration, sales, production, logistics

CHART_DEMO = [
    ("510506", "SUELDOS"),
    ("510527", "AUXILIO DE TRANSPORTE"),
    ("510530", "CESANTÍAS"),
    ("510533", "INTERESES SOBRE CESANTÍAS"),
    ("510536", "PRIMA DE SERVICIOS"),
    ("510539", "VACACIONES"),
    ("237005", "APORTES A EPS POR PAGAR"),
    ("238030", "FONDOS DE PENSIONES POR PAGAR"),
    ("250505", "SALARIOS POR PAGAR"),
    ("261005", "PROVISIÓN CESANTÍAS"),
    ("261010", "PROVISIÓN INTERESES CESANTÍAS"),
    ("261015", "PROVISIÓN VACACIONES"),
    ("261020", "PROVISIÓN PRIMA DE SERVICIOS"),
]

FIRST_NAMES = ["CARLOS ANDRÉS", "MARÍA FERNANDA", "JUAN CAMILO", "LUZ MARINA", "JOSÉ LUIS",
               "ANA LUCÍA", "JORGE IVÁN", "SANDRA MILENA", "ÓSCAR EDUARDO", "DIANA CAROLINA",
               "HERNÁN DARÍO", "PAOLA ANDREA", "RICARDO", "ÁNGELA MARÍA", "FABIO NELSON",
               "YOLANDA ISABEL"]
LAST_NAMES = ["PÉREZ", "GÓMEZ", "RESTREPO", "OSPINA", "CASTAÑO", "LEÓN", "RÍOS", "MUÑOZ",
              "QUIÑONES", "SUÁREZ", "DÍAZ", "MARTÍNEZ", "HERNÁNDEZ", "ZULUAGA", "CÁRDENAS",
              "VÉLEZ", "ARIZA", "GUZMÁN", "OCAMPO", "JARAMILLO"]


def payroll_demo():
    rng = random.Random(202010)
    sql = Sql()
    sql.lines += ["-- Demo data of the payroll database: written by db/demo/generate.py, do not edit.",
                  "-- The October 2020 payroll of company 1, balanced per employee.",
                  "-- Portable between SQLite and PostgreSQL (UTF-8; date-times as text).",
                  "-- The company logo is set by logo-sqlite.sql or logo-postgresql.sql."]
    reference_rows(sql)

    sql.comment("Accounting chart 1 of company 1.")
    for code, name in CHART_DEMO:
        sql.insert("NM_NCMCO", {"COD_EMPR": 1, "COD_CONT": 1, "COD_CUEN": code, "SUB_CUE1": code,
                                "SUB_CUE2": "K" if code.startswith("2") else "S",
                                "SUB_CUE3": "", "SUB_CUE4": "", "SUB_CUE5": "", "NOM_CUEN": name})

    employees = []
    for i in range(DEMO_EMPLOYEES):
        name = "%s %s %s" % (FIRST_NAMES[i % len(FIRST_NAMES)], LAST_NAMES[(i * 7) % len(LAST_NAMES)],
                             LAST_NAMES[(i * 3 + 5) % len(LAST_NAMES)])
        employees.append((1010200300 + 7919 * i, "E%03d" % (i + 1), name))
    sql.comment("Employees.")
    for empl, inte, name in employees:
        sql.insert("BI_EMPLE", {"COD_EMPR": 1, "COD_EMPL": empl, "COD_INTE": inte, "NOM_EMPL": name})

    detail = []
    for i, (empl, _, _) in enumerate(employees):
        salary = float(SALARIES[rng.randrange(len(SALARIES))])
        transport = float(TRANSPORT) if salary <= 2 * MINIMUM_WAGE else 0.0
        base = salary + transport
        health = round(salary * 0.04)
        pension = round(salary * 0.04)
        severance = round(base * 0.0833)
        lines = [  # account, concept, TIP_CONT, nature, amount
            ("510506", 1100, "N", "D", salary),
            ("510527", 1250, "N", "D", transport),
            ("237005", 5180, "S", "C", float(health)),
            ("238030", 5182, "S", "C", float(pension)),
            ("250505", 5402, "N", "C", base - health - pension),
            ("510530", 1105, "P", "D", float(severance)),
            ("261005", 1105, "P", "C", float(severance)),
            ("510533", 1106, "P", "D", float(round(severance * 0.12 / 12))),
            ("261010", 1106, "P", "C", float(round(severance * 0.12 / 12))),
            ("510539", 1109, "P", "D", float(round(salary * 0.0417))),
            ("261015", 1109, "P", "C", float(round(salary * 0.0417))),
            ("510536", 1111, "P", "D", float(severance)),
            ("261020", 1111, "P", "C", float(severance)),
        ]
        debits = sum(v for _, _, _, n, v in lines if n == "D")
        credits = sum(v for _, _, _, n, v in lines if n == "C")
        assert debits == credits, (empl, debits, credits)
        centre = DEMO_CENTRES[i % len(DEMO_CENTRES)]
        for account, concept, tip, nature, value in lines:
            if value == 0:
                continue
            detail.append(movement(account=account, empl=empl, value=value, NAT_TRAN=nature,
                                   COD_CONC=concept, TIP_CONT=tip, CCO_RELA=centre,
                                   CCO_PART=int(centre), CCO_CONT=int(centre), COD_CCOS=int(centre),
                                   NRO_DOCU="N%05d" % (len(detail) + 1),
                                   OBS_ERVA="NÓMINA OCTUBRE 2020"))

    sql.comment("Posting detail: %d movements of %d employees." % (len(detail), len(employees)))
    for r in detail:
        sql.insert("NM_DNCMO", r)
    sql.comment("Ledger movements: one per posting-detail movement.")
    for seq, r in enumerate(detail, 1):
        sql.insert("NM_NCMOV", ledger_row(r, seq))
    return sql


# ---------------------------------------------------------------------------------------
# The company logo: a 64 x 32 bitmap, 24 bits per pixel, drawn from a small font.

GLYPHS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
}


def logo_bmp():
    w, h = 64, 32
    navy, gold, white = (0x1F, 0x3A, 0x6E), (0xE0, 0xA8, 0x20), (0xFF, 0xFF, 0xFF)
    px = [[white] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if x < 2 or x >= w - 2 or y < 2 or y >= h - 2:
                px[y][x] = navy
            elif y >= h - 6:
                px[y][x] = gold
    scale, x0, y0 = 3, 14, 4
    for gi, ch in enumerate("QV"):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            px[y0 + gy * scale + dy][x0 + gi * 21 + gx * scale + dx] = navy
    stride = w * 3
    body = bytearray()
    for y in range(h - 1, -1, -1):          # bottom-up rows
        for r, g, b in px[y]:
            body += bytes((b, g, r))
        body += b"\0" * (-stride % 4)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)


# ---------------------------------------------------------------------------------------


def reference_rows(sql):
    """Rows both data sets hold: countries, divisions, companies, programs, web service."""
    sql.comment("Countries and political divisions.")
    for c in COUNTRIES:
        sql.insert("GN_PAISE", dict(zip(["COD_PAIS", "NOM_PAIS", "ABR_PAIS", "IND_PAIS",
                                         "COD_MONE"], c),
                                    ACT_USUA="ADMIN", ACT_HORA=STAMP, ACT_ESTA="A"))
    for d in DIVISIONS:
        sql.insert("GN_DIVIP", dict(zip(["COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA",
                                         "NOM_MPIO"], d)))

    sql.comment("Companies, programs and web-service settings.")
    for c in COMPANIES:
        sql.insert("GN_EMPRE", dict(zip(["COD_EMPR", "NOM_EMPR", "NIT_EMPR", "PAI_EMPR"], c)))
    for p in PROGRAMS:
        sql.insert("GN_PROGR", {"COD_PROG": p})
    for w in WEBSE:
        sql.insert("GN_WEBSE", dict(zip(["COD_EMPR", "TIP_SERV", "WES_URLU", "WES_SERV",
                                         "WES_PEUR"], w)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=HERE, help="folder to write to (default: %(default)s)")
    args = ap.parse_args()
    rng = random.Random(20201031)

    sql = Sql()
    sql.lines += ["-- Test cases of the payroll database: written by db/demo/generate.py, do not edit.",
                  "-- Portable between SQLite and PostgreSQL (UTF-8; date-times as text).",
                  "-- The company logo is set by logo-sqlite.sql or logo-postgresql.sql."]
    reference_rows(sql)

    sql.comment("Accounting charts.")
    charts = [(1, 1, CHART_1), (1, 2, CHART_1_2), (2, 1, CHART_2_1)]
    for empr, cont, accounts in charts:
        for code, name in accounts:
            sql.insert("NM_NCMCO", {"COD_EMPR": empr, "COD_CONT": cont, "COD_CUEN": code,
                                    "SUB_CUE1": code,
                                    "SUB_CUE2": "K" if code.startswith("2") else "S",
                                    "SUB_CUE3": "", "SUB_CUE4": "", "SUB_CUE5": "",
                                    "NOM_CUEN": name})

    sql.comment("Employees.")
    for empr, emps in [(1, EMPLOYEES_1), (2, EMPLOYEES_2)]:
        for empl, inte, name in emps:
            sql.insert("BI_EMPLE", {"COD_EMPR": empr, "COD_EMPL": empl, "COD_INTE": inte,
                                    "NOM_EMPL": name})

    build_rules()
    detail = [r for _, _, _, r in RULES] + build_fillers(rng) + build_other(rng)

    sql.comment("Posting detail: the rule rows (NRO_DOCU M0001 to M%04d, see coverage.md), "
                "then ordinary movements, other dates and company 2." % len(RULES))
    for r in detail:
        sql.insert("NM_DNCMO", r)

    sql.comment("Ledger movements: one per posting-detail movement whose ledger columns are "
                "all given (CAS_CONT counts per company and date).")
    seqs = {}
    skipped = []
    for r in detail:
        key = (r["COD_EMPR"], r["FEC_PROC"])
        seqs[key] = seqs.get(key, 0) + 1
        lr = ledger_row(r, seqs[key])
        if lr is None:
            seqs[key] -= 1
            skipped.append(r["NRO_DOCU"])
            continue
        sql.insert("NM_NCMOV", lr)

    # Expected results of db/tests/statements.sql on this data.
    emps = {(1, e[0]) for e in EMPLOYEES_1} | {(2, e[0]) for e in EMPLOYEES_2}
    chart = {}
    for empr, cont, accounts in charts:
        for code, name in accounts:
            chart[(empr, cont, code)] = (code, "K" if code.startswith("2") else "S", "", "", "")

    def dncmo(date, empr=None):
        return sum(1 for r in detail if r["FEC_PROC"] == date
                   and (r["COD_EMPR"], r["COD_EMPL"]) in emps
                   and (empr is None or r["COD_EMPR"] == empr))

    def plimo2(date):
        n = 0
        for r in detail:
            subs = chart.get((r["COD_EMPR"], r["COD_CONT"], r["COD_CUEN"]))
            if r["FEC_PROC"] == date and subs is not None and all(
                    r["SUB_CUE%d" % i] is not None and r["SUB_CUE%d" % i] == subs[i - 1]
                    for i in range(1, 6)):
                n += 1
        return n

    ncmov = sql.rows["NM_NCMOV"]
    counts = [
        ("dncmo_20201031", dncmo(DATE)),
        ("dncmo_20201031_empr1", dncmo(DATE, 1)),
        ("dncmo_20201030", dncmo(DATE_BEFORE)),
        ("dncmo_20201130", dncmo(DATE_AFTER)),
        ("dncmo_20201001", 0),
        ("ncmov_20201031", sum(1 for r in ncmov if r["FEC_PROC"] == DATE)),
        ("ncmov_20201030", sum(1 for r in ncmov if r["FEC_PROC"] == DATE_BEFORE)),
        ("plimo2_20201031", plimo2(DATE)),
        ("ncmco_found", 1), ("ncmco_missing", 0),
        ("webse_empr1_C", 1), ("webse_empr2_C", 0),
        ("empre_empr1", 1),
        ("pais", len(COUNTRIES)),
        ("dpto", sum(1 for d in DIVISIONS if d[2] == 0)),
        ("mpio", sum(1 for d in DIVISIONS if d[2] > 0 and d[3] == 0)),
        ("loca", sum(1 for d in DIVISIONS if d[3] > 0)),
        ("progr_lookup", 1), ("dloge_conteo", 1), ("dloge_rmt_erro_distinct", 2),
        ("dloge_pending", 0), ("dloge_report", 2),
        ("removed_dloge", 0), ("removed_logpr", 0), ("removed_rgpro", 0),
        ("cormt_read_none", 0), ("cormt_max_none", 0), ("cormt_max", 1), ("cormt_read", 2),
        ("cormt_stored_upper", 1),
    ]

    logo = logo_bmp()
    os.makedirs(args.out, exist_ok=True)

    def write(name, text):
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)

    write("casos.sql", "\n".join(sql.lines) + "\n")
    write("demo.sql", "\n".join(payroll_demo().lines) + "\n")
    write("logo-sqlite.sql",
          "-- Company logo (64 x 32 bitmap), SQLite form: written by db/demo/generate.py.\n"
          "UPDATE GN_EMPRE SET BMP_REPO = X'%s' WHERE COD_EMPR = 1;\n" % logo.hex().upper())
    write("logo-postgresql.sql",
          "-- Company logo (64 x 32 bitmap), PostgreSQL form: written by db/demo/generate.py.\n"
          "UPDATE GN_EMPRE SET BMP_REPO = decode('%s', 'hex') WHERE COD_EMPR = 1;\n"
          % logo.hex().upper())
    write("expected-counts.txt", "".join("%s|%d\n" % c for c in counts))

    md = ["# Test-case movements and the rules they exercise",
          "",
          "Written by `db/demo/generate.py`; do not edit. These are the rows of `casos.sql` "
          "(`db/create-demo --casos`), the test fixture; the demo itself (`demo.sql`) is a "
          "balanced payroll. Process date 31 October 2020, "
          "company 1, chart 1 unless the row says otherwise. Field numbers are those of the "
          "interface record (CAMPO1 to CAMPO34); \"ledger\" means the ledger posting file "
          "read from NM_NCMOV. NRO_DOCU identifies the row in both NM_DNCMO and NM_NCMOV.",
          "",
          "| NRO_DOCU | Rule | Movement | Expected |",
          "|---|---|---|---|"]
    for section, what, expect, r in RULES:
        md.append("| %s | %s | %s | %s |" % (r["NRO_DOCU"], section,
                                            what.replace("|", "\\|"), expect.replace("|", "\\|")))
    md += ["",
           "Rows M%04d to M%04d are ordinary movements of company 1 on the same date that mix "
           "the same values (every concept code, TIP_CONT N/A/S/P/O, SUB_CUE2 S/K/C/P, cost "
           "centres starting with D, C, I, Z and digits, some longer than 10 characters, "
           "natures D and C)." % (len(RULES) + 1, len(RULES) + FILLER),
           "",
           "The other rows are on 30 October and 30 November 2020 (company 1), on 31 October "
           "2020 for company 2 (returned by the movement query, which has no company "
           "condition; employee 800 of company 2 has the internal code X01), one of company 2 "
           "whose identification only company 1 has (dropped by the join), and three of "
           "company 2 on 30 September 2020.",
           "",
           "Detail rows without a ledger movement (a column the ledger requires is NULL): "
           + ", ".join(skipped) + ".",
           "",
           "Row counts on the test cases' database (db/tests/statements.sql):",
           ""]
    md += ["- %s: %d" % c for c in counts[:8]]
    write("coverage.md", "\n".join(md) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
