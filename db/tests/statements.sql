-- The statements the interface and the general library run, with their parameters given
-- as literals, each wrapped so that it prints one line "name|rows" (or "name|value").
-- Runs unchanged in the sqlite3 shell and in psql; everything is rolled back at the end.
-- db/demo/expected-counts.txt holds the lines it must print on the demo database.
-- Statements that only SQL Server or Oracle run (NOCOUNT, DATEFORMAT, NLS, NVARCHAR(MAX))
-- are left out; the CHR() form of the log append is checked on PostgreSQL only, because
-- SQLite has no CHR function of its own (the data layer has to provide it).

BEGIN;

-- Movements of one process date, with the employee's internal code (CdsNmDncmo). The
-- movement queries' select lists are the interface's tables of movement fields
-- (interface/CamposMovimiento.h), which its tests open on both engines; here, their joins
-- and conditions.
SELECT 'dncmo_20201031', COUNT(*) FROM (
SELECT D.COD_EMPR, B.COD_INTE FROM NM_DNCMO D, BI_EMPLE B
WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL
AND FEC_PROC = '2020-10-31 00:00:00'
) q;
SELECT 'dncmo_20201031_empr1', COUNT(*) FROM (
SELECT D.COD_EMPR FROM NM_DNCMO D, BI_EMPLE B
WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL
AND FEC_PROC = '2020-10-31 00:00:00' AND D.COD_EMPR = 1
) q;
SELECT 'dncmo_20201030', COUNT(*) FROM (
SELECT D.COD_EMPR, B.COD_INTE FROM NM_DNCMO D, BI_EMPLE B
WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL
AND FEC_PROC = '2020-10-30 00:00:00'
) q;
SELECT 'dncmo_20201130', COUNT(*) FROM (
SELECT D.COD_EMPR, B.COD_INTE FROM NM_DNCMO D, BI_EMPLE B
WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL
AND FEC_PROC = '2020-11-30 00:00:00'
) q;
SELECT 'dncmo_20201001', COUNT(*) FROM (
SELECT D.COD_EMPR, B.COD_INTE FROM NM_DNCMO D, BI_EMPLE B
WHERE B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL
AND FEC_PROC = '2020-10-01 00:00:00'
) q;

-- Ledger posting movements of one date (CdsNmNcmov).
SELECT 'ncmov_20201031', COUNT(*) FROM (
SELECT * FROM NM_NCMOV WHERE FEC_PROC = '2020-10-31 00:00:00'
) q;
SELECT 'ncmov_20201030', COUNT(*) FROM (
SELECT * FROM NM_NCMOV WHERE FEC_PROC = '2020-10-30 00:00:00'
) q;

-- Posting detail joined with the account names (CdsNmPlimo2).
SELECT 'plimo2_20201031', COUNT(*) FROM (
SELECT A.COD_EMPR, A.FEC_PROC, B.NOM_CUEN
FROM NM_DNCMO A, NM_NCMCO B
WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_CONT = B.COD_CONT AND A.COD_CUEN = B.COD_CUEN
  AND A.SUB_CUE1 = B.SUB_CUE1 AND A.SUB_CUE2 = B.SUB_CUE2 AND A.SUB_CUE3 = B.SUB_CUE3
  AND A.SUB_CUE4 = B.SUB_CUE4 AND A.SUB_CUE5 = B.SUB_CUE5
  AND A.FEC_PROC = '2020-10-31 00:00:00'
) q;

-- Account-name lookup (provider DtsPNmNcmco): company, account as read, chart.
SELECT 'ncmco_found', COUNT(*) FROM (
SELECT COD_CUEN, NOM_CUEN FROM NM_NCMCO
WHERE COD_EMPR = 1 AND COD_CUEN = '510506' AND COD_CONT = 1
) q;
SELECT 'ncmco_missing', COUNT(*) FROM (
SELECT COD_CUEN, NOM_CUEN FROM NM_NCMCO
WHERE COD_EMPR = 1 AND COD_CUEN = '999999' AND COD_CONT = 1
) q;

-- Web-service settings of a company and service type (provider DtsPGnWebse).
SELECT 'webse_empr1_C', COUNT(*) FROM (
SELECT WES_URLU, WES_SERV, WES_PEUR, BDE_SERV, BDE_NOBD, BDE_USER, BDE_PASS, BDE_MOTO
FROM GN_WEBSE WHERE COD_EMPR = 1 AND TIP_SERV = 'C'
) q;
SELECT 'webse_empr2_C', COUNT(*) FROM (
SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = 2 AND TIP_SERV = 'C'
) q;

-- Company record of the report header.
SELECT 'empre_empr1', COUNT(*) FROM (
SELECT NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = 1
) q;

-- Political-division lookups (their filters are applied on the client).
SELECT 'pais', COUNT(*) FROM (select * from gn_paise) q;
SELECT 'dpto', COUNT(*) FROM (select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0) q;
SELECT 'mpio', COUNT(*) FROM (select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0) q;
SELECT 'loca', COUNT(*) FROM (select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0) q;

-- Database error log: program lookup, the non-Oracle insert, count, pending rows.
SELECT 'progr_lookup', COUNT(*) FROM (
SELECT COD_PROG
FROM GN_PROGR
WHERE UPPER (COD_PROG) = UPPER ('qnmplimo')
) q;
 INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, 
                       COD_EMPR, RMT_LOGP, COD_USUA, 
                       COD_PROG, FEC_PROC, 
                       RMT_THRD, TXT_ERRO  
) 
 VALUES ('ADMIN', '2020-10-31 10:00:00', 'A', 
         1, 4711, 'ADMIN', 
         'QNmPlimo', '2020-10-31 00:00:00', 
         7, 'Primer error'  
) ;
 INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, 
                       COD_EMPR, RMT_LOGP, COD_USUA, 
                       COD_PROG, FEC_PROC, 
                       RMT_THRD, TXT_ERRO  
) 
 VALUES ('ADMIN', '2020-10-31 10:00:01', 'A', 
         1, 4711, 'ADMIN', 
         'QNmPlimo', '2020-10-31 00:00:00', 
         8, 'Otro hilo'  
) ;
SELECT 'dloge_conteo', CONTEO FROM (
SELECT COUNT(COD_EMPR) AS CONTEO
FROM GN_DLOGE
WHERE COD_EMPR = 1
  AND RMT_LOGP = 4711
  AND UPPER(RTRIM(COD_USUA)) = UPPER('admin')
  AND UPPER(RTRIM(COD_PROG)) = UPPER('QNMPLIMO')
  AND RMT_THRD = 7
) q;
-- Row numbers come from the database, one per row.
SELECT 'dloge_rmt_erro_distinct', COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE WHERE RMT_LOGP = 4711;
SELECT 'dloge_pending', COUNT(*) FROM (
SELECT ACT_USUA, ACT_HORA, ACT_ESTA,
COD_EMPR, RMT_LOGP, COD_USUA,
COD_PROG, FEC_PROC, RMT_ERRO,
RMT_THRD, TXT_ERRO
FROM GN_DLOGE
WHERE 1 = 0
) q;
-- Error report rows of a company and log number (provider DtsPGnDloge).
SELECT 'dloge_report', COUNT(*) FROM (
SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO
FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = 4711
) q;

-- Removals through the application server.
INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (1, 4711, 'ADMIN', 'QNmPlimo');
INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG) VALUES (1, 4711, 'ADMIN', 'QNmPlimo');
 DELETE FROM GN_DLOGE  WHERE (COD_EMPR = 1)    AND (RMT_LOGP = 4711)    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM('admin ')))    AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM('QNMPLIMO'))) ;
 DELETE FROM GN_LOGPR  WHERE (COD_EMPR = 1)    AND (RMT_LOGP = 4711)    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM('ADMIN')))    AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM('QNMPLIMO'))) ;
 DELETE FROM GN_RGPRO  WHERE (COD_EMPR = 1) AND        (RMT_IPRO = 4711) AND        (UPPER (COD_USUA) = UPPER ('ADMIN')) AND        (UPPER (COD_PROG) = UPPER ('QNmPlimo')) ;
SELECT 'removed_dloge', COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 4711;
SELECT 'removed_logpr', COUNT(*) FROM GN_LOGPR WHERE RMT_LOGP = 4711;
SELECT 'removed_rgpro', COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = 4711;

-- Record numbering (GenerarRMT) and one flag row.
SELECT 'cormt_read_none', COUNT(*) FROM (
 SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = 1) AND  (UPPER (NOM_TABL) = UPPER ('gn_dlogf')) 
) q;
SELECT 'cormt_max_none', COUNT(SECUENCIAL) FROM (
 SELECT MAX (RMT_FLAG) AS SECUENCIAL  FROM GN_DLOGF WHERE (COD_EMPR = 1) 
) q;
 INSERT INTO GN_CORMT  VALUES (1, UPPER ('gn_dlogf'), 1) ;
INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG,                      FEC_PROC, RMT_FLAG, TXT_FLAG )               VALUES('ADMIN', '2020-10-31 10:00:02',                      'A', 1,                      4711,                                    'ADMIN', 'QNmPlimo',                      '2020-10-31 00:00:00', 1,                      'Bandera de prueba' ) ;
SELECT 'cormt_max', SECUENCIAL FROM (
 SELECT MAX (RMT_FLAG) AS SECUENCIAL  FROM GN_DLOGF WHERE (COD_EMPR = 1) 
) q;
 UPDATE GN_CORMT SET RMT_MAXI = 2  WHERE (COD_EMPR = 1) AND  (UPPER (NOM_TABL) = UPPER ('Gn_DlogF')) ;
SELECT 'cormt_read', RMT_MAXI FROM (
 SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = 1) AND  (UPPER (NOM_TABL) = UPPER ('gn_dlogf')) 
) q;
SELECT 'cormt_stored_upper', COUNT(*) FROM GN_CORMT WHERE NOM_TABL = 'GN_DLOGF';

ROLLBACK;
