// Runs the Khronos glTF validator on each file named on the command line and prints its
// counts; exits 1 when any file has an error (or cannot be read), so that a test can run it.
//   node viewer/tests/validate-gltf.mjs FILE.glb... [--verbose]
import { readFile } from 'node:fs/promises';
import validator from 'gltf-validator';

const verbose = process.argv.includes('--verbose');
const files = process.argv.slice(2).filter((argument) => argument !== '--verbose');
if (files.length === 0) {
  console.error('usage: validate-gltf.mjs FILE.glb... [--verbose]');
  process.exit(2);
}

let failed = false;
for (const file of files) {
  try {
    const report = await validator.validateBytes(new Uint8Array(await readFile(file)), {
      uri: file,
      maxIssues: 100,
    });
    const { numErrors, numWarnings, numInfos, numHints, messages } = report.issues;
    console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos, ${numHints} hints`);
    for (const message of messages)
      if (verbose || message.severity === 0)
        console.log(`  [${['error', 'warning', 'info', 'hint'][message.severity]}] ${message.code} ${message.pointer ?? ''}: ${message.message}`);
    if (numErrors > 0) failed = true;
  } catch (error) {
    console.log(`${file}: cannot be validated: ${error.message ?? error}`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
