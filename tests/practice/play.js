// Plays a script of the page's messages through the practice page's module
// as the page does (practice_link.js), and prints every message the module
// answers, in hex, after the step that made it:
//   node --no-experimental-fetch play.js MODULE.js LINK.js SCRIPT
// SCRIPT: the clock's milliseconds on the first line, then one message of
// the page a line, in hex. Output: "step 0" (the opening), then "step N"
// after the Nth message, each followed by the messages it brought; then
// "answer JSON" for each 展開 the module judged, in order.
'use strict';
const fs = require('fs');
const [moduleFile, linkFile, scriptFile] = process.argv.slice(2);
const factory = require(moduleFile);
const { open } = require(linkFile);
const lines = fs.readFileSync(scriptFile, 'utf8').split('\n').filter((l) => l.length > 0);
const clock = Number(lines.shift());
const hex = (buffer) => Buffer.from(buffer).toString('hex');

let current = [];
const printed = [];
function step(n) {
  printed.push('step ' + n, ...current);
  current = [];
}
const answers = [];
const onanswer = (a) => answers.push('answer ' + JSON.stringify(a));
const link = open({ factory, seed: null, onanswer, module: { clockMs: () => clock } });
link.onmessage = (e) => current.push(hex(e.data));
link.onclose = () => current.push('closed');
// Each message after everything the last one brought has come.
const settle = () => new Promise((resolve) => setImmediate(resolve));
link.onopen = async () => {
  await settle();
  step(0);
  for (let i = 0; i < lines.length; i++) {
    link.send(Buffer.from(lines[i], 'hex'));
    await settle();
    step(i + 1);
  }
  process.stdout.write(printed.concat(answers).join('\n') + '\n');
};
