// A standard JSON service, as firms build them: express with its strict JSON body parser.
// Listens on 127.0.0.1 and a free port, prints "PORT <n>" once listening, and writes every
// POST it accepts (headers and parsed body) as one JSON line to the file named by argv[2].
// A body that is not a non-empty array of records gets 422, as such a service answers.
'use strict';
const fs = require('fs');
const express = require(process.env.QV_EXPRESS || 'express');

const capture = process.argv[2];
const app = express();
app.use(express.json({ limit: '64mb' }));
app.post('*', (req, res) => {
  if (!Array.isArray(req.body) || req.body.length === 0) {
    res.status(422).json({ error: 'se esperaba una lista de registros' });
    return;
  }
  fs.appendFileSync(capture, JSON.stringify({ headers: req.headers, body: req.body }) + '\n');
  res.json({ resultado: 'ok', registros: req.body.length });
});
const server = app.listen(0, '127.0.0.1', () => {
  process.stdout.write('PORT ' + server.address().port + '\n');
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
