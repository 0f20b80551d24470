// The plots of report.html. The page holds the campaign's runs as JSON (#planex-data) and a
// <div class="plot"> per plot; this draws them with Vega-Lite (vega-embed, as SVG) and says
// how it went in window.planexReport: { ready, plots, rendered, errors }.
(function () {
  'use strict';
  const report = { ready: false, plots: 0, rendered: 0, errors: [] };
  window.planexReport = report;

  const data = JSON.parse(document.getElementById('planex-data').textContent);
  const width = 220;
  const height = 200;

  // Every plot of a problem shows every variation at the same place and in the same
  // colour, also those without a value to plot.
  function axis(variations) {
    return { field: 'variation', type: 'nominal', title: null, scale: { domain: variations },
      axis: { labelAngle: -40, labelLimit: 160 } };
  }
  function colour(variations) {
    return { field: 'variation', type: 'nominal', scale: { domain: variations }, legend: null };
  }

  function successPlot(problem) {
    const rows = problem.variations.map((variation) => {
      const runs = problem.runs.filter((run) => run.variation === variation);
      const solved = runs.filter((run) => run.solved).length;
      return { variation, runs: runs.length, solved,
        success: runs.length ? (100 * solved) / runs.length : 0 };
    });
    return {
      $schema: 'https://vega.github.io/schema/vega-lite/v6.json',
      title: 'solved runs (%)', width, height,
      data: { values: rows },
      mark: { type: 'bar', tooltip: true },
      encoding: {
        x: axis(problem.variations),
        y: { field: 'success', type: 'quantitative', title: '%', scale: { domain: [0, 100] } },
        color: colour(problem.variations),
        tooltip: [{ field: 'variation' }, { field: 'solved' }, { field: 'runs' },
          { field: 'success', format: '.0f', title: 'solved (%)' }],
      },
    };
  }

  function boxPlot(problem, field, title) {
    const values = problem.runs.filter((run) => run[field] !== null && run[field] !== undefined);
    return {
      $schema: 'https://vega.github.io/schema/vega-lite/v6.json',
      title, width, height,
      data: { values },
      mark: { type: 'boxplot', extent: 'min-max' },
      encoding: {
        x: axis(problem.variations),
        y: { field, type: 'quantitative', title: null, scale: { zero: true } },
        color: colour(problem.variations),
      },
    };
  }

  const drawn = [];
  for (const problem of data.problems) {
    const plots = {
      success: successPlot(problem),
      time: boxPlot(problem, 'time', 'time to a solution (s)'),
      length: boxPlot(problem, 'length', data.lengthTitle),
      nodes: boxPlot(problem, 'nodes', 'roadmap vertices'),
    };
    for (const [name, plot] of Object.entries(plots)) {
      const element = document.getElementById(`plot-${problem.index}-${name}`);
      if (!element) continue;
      report.plots += 1;
      drawn.push(
        vegaEmbed(element, plot, { renderer: 'svg', actions: false })
          .then(() => { report.rendered += 1; })
          .catch((error) => { report.errors.push(`${problem.name} ${name}: ${error}`); }),
      );
    }
  }
  Promise.all(drawn).then(() => { report.ready = true; });
}());
