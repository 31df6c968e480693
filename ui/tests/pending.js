/**
 * Makes a command's answer wait until the returned function is called; a `fail` outcome then
 * rejects with it, else the command answers `value`. Shows what a page draws before an answer.
 */
export function holdAnswer(fake, name, { value = null, fail } = {}) {
  let open;
  const gate = new Promise((resolve) => {
    open = resolve;
  });
  fake.answers[name] = () =>
    gate.then(() => {
      if (fail !== undefined) throw fail;
      return value;
    });
  return open;
}
