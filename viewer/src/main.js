// The page `planex` writes as view.html: shows the scene the page holds (a .glb, base64) with
// orbit, zoom and pan, switches the planner's displays, plays the robot's motion and shows
// the run's legend. Everything it needs is inside the page: it works from disk, offline.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

// The planner's display groups (their labels in the scene) behind each switch.
const LAYERS = [
  { key: 'obstacles', label: 'Obstacles', groups: ['Scene', 'Bounding box'] },
  { key: 'roadmap', label: 'Roadmap', groups: ['Graph'] },
  { key: 'queryPath', label: 'Query path', groups: ['Path'] },
  { key: 'optimizedPath', label: 'Optimized path', groups: ['Optimized path'] },
  { key: 'robot', label: 'Robot', groups: ['Animation'] },
];
const BACKGROUND = 0xf3f4f6;
// Obstacles seen through: what is behind or inside them (a corridor, a hole) shows.
const SEE_THROUGH_OPACITY = 0.3;
// The robot copies a path is drawn with are faint, so that the moving robot stands out.
const PATH_COPY_OPACITY = 0.2;

const STYLE = `
html, body { margin: 0; height: 100%; overflow: hidden; background: #f3f4f6;
  font: 13px/1.4 system-ui, "DejaVu Sans", "Liberation Sans", sans-serif; color: #1f2933; }
#view { position: fixed; inset: 0; width: 100%; height: 100%; display: block; }
#panel { position: fixed; top: 10px; left: 10px; width: 300px; max-height: calc(100% - 20px);
  overflow: auto; background: rgba(255, 255, 255, 0.92); border-radius: 6px; padding: 10px 12px;
  box-shadow: 0 1px 4px rgba(0, 0, 0, 0.2); }
#panel h1 { font-size: 16px; margin: 0 0 6px; }
#panel h2 { font-size: 12px; margin: 10px 0 4px; text-transform: uppercase; color: #52606d; }
#panel table { border-collapse: collapse; width: 100%; }
#panel td { padding: 1px 4px 1px 0; vertical-align: top; }
#panel td:first-child { color: #52606d; white-space: nowrap; }
#panel label { display: block; }
#panel label.absent { color: #9aa5b1; }
.swatch { display: inline-block; width: 10px; height: 10px; border-radius: 2px; margin-right: 4px; }
#playback { display: flex; align-items: center; gap: 6px; }
#slider { flex: 1; }
#time { font-variant-numeric: tabular-nums; min-width: 78px; text-align: right; }
#hint { color: #7b8794; font-size: 11px; margin-top: 8px; }
#error { color: #b42318; font-weight: bold; }
`;

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

function pathText(path) {
  if (!path) return null;
  let text = `${path.configurations} configurations, length ${path.translation.toFixed(2)}`;
  if (path.rotation > 0) text += `, turning ${path.rotation.toFixed(2)}`;
  return text;
}

function buildPanel(legend) {
  const rows = [
    ['Robot', legend.robot],
    ['Solved', legend.solved ? 'yes' : 'no'],
    ...legend.methods.map(([family, method]) => [family, method]),
    ['Query path', pathText(legend.queryPath)],
    ['Optimized path', pathText(legend.optimizedPath)],
  ].filter(([, value]) => value !== null && value !== undefined);
  const table = element('table', { id: 'legend' });
  for (const [name, value] of rows)
    table.append(element('tr', {}, element('td', { text: name }), element('td', { text: value })));

  const layers = element('div', { id: 'layers' });
  for (const layer of LAYERS) {
    const box = element('input', { type: 'checkbox', id: `layer-${layer.key}` });
    box.checked = true;
    layers.append(element('label', { id: `label-${layer.key}` }, box, ` ${layer.label}`));
  }
  const seeThrough = element('input', { type: 'checkbox', id: 'see-through' });
  layers.append(element('label', { id: 'label-see-through' }, seeThrough, ' Obstacles see-through'));

  const panel = element(
    'div',
    { id: 'panel' },
    element('h1', { text: legend.problem }),
    table,
    ...(legend.note ? [element('div', { id: 'note', text: legend.note })] : []),
    element('h2', { text: 'Show' }),
    layers,
    element('h2', { text: 'Motion' }),
    element(
      'div',
      { id: 'playback' },
      element('button', { id: 'play', type: 'button', text: 'Play' }),
      element('input', { id: 'slider', type: 'range', min: '0', max: '0', step: '0.01', value: '0' }),
      element('span', { id: 'time', text: '0.00 s' }),
    ),
    element('div', { id: 'hint', text: 'Drag to orbit, right-drag to pan, scroll to zoom.' }),
    element('div', { id: 'error' }),
  );
  return panel;
}

function decodeScene(text) {
  const binary = atob(text.trim());
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

function nodesNamed(root, name) {
  const found = [];
  root.traverse((node) => {
    if (node.userData && node.userData.name === name) found.push(node);
  });
  return found;
}

function hasGeometry(nodes) {
  let any = false;
  for (const node of nodes) node.traverse((child) => { if (child.isMesh || child.isLine || child.isLineSegments) any = true; });
  return any;
}

function start() {
  document.head.append(element('style', { text: STYLE }));
  const legend = JSON.parse(document.getElementById('planex-legend').textContent);
  document.body.append(buildPanel(legend));
  const canvas = element('canvas', { id: 'view' });
  document.body.prepend(canvas);
  const showError = (message) => {
    document.getElementById('error').textContent = message;
    console.error(message);
  };

  // The drawing buffer is kept so that a page's picture can be read back (tests, saving).
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio);
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(BACKGROUND);
  scene.add(new THREE.HemisphereLight(0xffffff, 0x667080, 2.2));
  const camera = new THREE.PerspectiveCamera(46, 1, 0.1, 1000);
  const headlight = new THREE.DirectionalLight(0xffffff, 1.4);
  headlight.position.set(0.3, 0.5, 1);
  camera.add(headlight);
  scene.add(camera);
  const controls = new OrbitControls(camera, canvas);

  const state = { ready: false, duration: 0, time: 0, playing: false, mixer: null, action: null };
  const layers = {};
  const captures = [];

  // The picture is drawn again only when something in it changed: an idle page costs nothing.
  let changed = true;
  function render() {
    renderer.render(scene, camera);
    changed = false;
  }
  const redraw = () => { changed = true; };
  controls.addEventListener('change', redraw);

  // On a wide window the picture is centred in the room right of the panel.
  function resize() {
    const width = window.innerWidth;
    const height = window.innerHeight;
    renderer.setSize(width, height, false);
    camera.aspect = width / Math.max(height, 1);
    const panel = document.getElementById('panel').getBoundingClientRect().right;
    if (width > 3 * panel) camera.setViewOffset(width + panel, height, 0, 0, width, height);
    else camera.clearViewOffset();
    camera.updateProjectionMatrix();
    redraw();
  }

  const slider = document.getElementById('slider');
  const timeText = document.getElementById('time');
  const playButton = document.getElementById('play');

  function setTime(time) {
    state.time = Math.min(Math.max(time, 0), state.duration);
    if (state.action) {
      state.action.time = state.time;
      state.mixer.update(0);
    }
    slider.value = String(state.time);
    timeText.textContent = `${state.time.toFixed(2)} / ${state.duration.toFixed(2)} s`;
    redraw();
  }

  function setPlaying(playing) {
    state.playing = playing && state.duration > 0;
    playButton.textContent = state.playing ? 'Pause' : 'Play';
  }

  function setLayer(key, visible) {
    const layer = layers[key];
    if (!layer) return;
    for (const node of layer.nodes) node.visible = visible;
    layer.box.checked = visible;
    redraw();
  }

  slider.addEventListener('input', () => {
    setPlaying(false);
    setTime(Number(slider.value));
  });
  playButton.addEventListener('click', () => {
    if (!state.playing && state.time >= state.duration) setTime(0);
    setPlaying(!state.playing);
  });

  let last = performance.now();
  function frame(now) {
    const elapsed = (now - last) / 1000;
    last = now;
    if (state.playing) {
      let time = state.time + elapsed;
      if (time > state.duration) time = 0; // plays in a loop
      setTime(time);
    }
    controls.update();
    if (changed) render();
    requestAnimationFrame(frame);
  }

  // For tests and scripts: the page's state and a few measurements of its picture.
  window.planexView = {
    get ready() { return state.ready; },
    get duration() { return state.duration; },
    get time() { return state.time; },
    layers: () => Object.fromEntries(Object.entries(layers).map(([key, layer]) => [key, layer.box.checked])),
    setTime: (time) => { setPlaying(false); setTime(time); render(); },
    setLayer: (key, visible) => { setLayer(key, visible); render(); },
    render,
    // The box around the animated robot, in world coordinates.
    robotBox: () => {
      scene.updateMatrixWorld(true);
      const box = new THREE.Box3();
      for (const node of layers.robot ? layers.robot.nodes : []) box.expandByObject(node);
      return box.isEmpty() ? null : { min: box.min.toArray(), max: box.max.toArray() };
    },
    // Keeps the current picture; returns its number.
    capture: () => {
      render();
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      const context = copy.getContext('2d', { willReadFrequently: true });
      context.drawImage(canvas, 0, 0);
      captures.push(context.getImageData(0, 0, copy.width, copy.height).data);
      return captures.length - 1;
    },
    // Pixels of a picture that differ from the background colour.
    foregroundPixels: (index) => {
      const data = captures[index];
      const background = new THREE.Color(BACKGROUND).getStyle(); // sRGB
      const [r, g, b] = background.match(/\d+/g).map(Number);
      let count = 0;
      for (let i = 0; i < data.length; i += 4)
        if (Math.abs(data[i] - r) + Math.abs(data[i + 1] - g) + Math.abs(data[i + 2] - b) > 12) ++count;
      return count;
    },
    // Pixels that differ between two pictures.
    differingPixels: (first, second) => {
      const a = captures[first];
      const b = captures[second];
      let count = 0;
      for (let i = 0; i < a.length; i += 4)
        if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 12) ++count;
      return count;
    },
  };

  resize();
  window.addEventListener('resize', resize);

  new GLTFLoader().parse(
    decodeScene(document.getElementById('planex-scene').textContent),
    '',
    (gltf) => {
      scene.add(gltf.scene);
      for (const layer of LAYERS) {
        const nodes = layer.groups.flatMap((name) => nodesNamed(gltf.scene, name));
        const box = document.getElementById(`layer-${layer.key}`);
        if (!hasGeometry(nodes)) {
          box.disabled = true;
          box.checked = false;
          document.getElementById(`label-${layer.key}`).classList.add('absent');
          continue;
        }
        layers[layer.key] = { nodes, box };
        box.addEventListener('change', () => setLayer(layer.key, box.checked));
      }
      for (const key of ['queryPath', 'optimizedPath'])
        for (const node of layers[key] ? layers[key].nodes : [])
          node.traverse((child) => {
            if (!child.isMesh) return;
            child.material = child.material.clone();
            child.material.transparent = true;
            child.material.opacity *= PATH_COPY_OPACITY;
            child.material.depthWrite = false;
          });

      // With an optimized path the query path starts hidden: both drawn at once crowd
      // the picture.
      if (layers.queryPath && layers.optimizedPath) setLayer('queryPath', false);

      // The obstacles get materials of their own, which other layers of the same colour
      // share in the file, so that seeing through them leaves the rest as it is.
      const obstacleMaterials = [];
      for (const node of layers.obstacles ? layers.obstacles.nodes : [])
        node.traverse((child) => {
          if (!child.isMesh) return;
          child.material = child.material.clone();
          obstacleMaterials.push({ material: child.material, opacity: child.material.opacity,
            transparent: child.material.transparent, depthWrite: child.material.depthWrite });
        });
      const seeThrough = document.getElementById('see-through');
      seeThrough.disabled = obstacleMaterials.length === 0;
      seeThrough.addEventListener('change', () => {
        for (const entry of obstacleMaterials) {
          entry.material.transparent = seeThrough.checked || entry.transparent;
          entry.material.opacity = seeThrough.checked ? entry.opacity * SEE_THROUGH_OPACITY : entry.opacity;
          entry.material.depthWrite = seeThrough.checked ? false : entry.depthWrite;
          entry.material.needsUpdate = true;
        }
        redraw();
      });

      // The scene's camera: where it stands, how it looks, and the point it orbits.
      const view = gltf.cameras[0];
      if (view) {
        view.updateWorldMatrix(true, false);
        view.matrixWorld.decompose(camera.position, camera.quaternion, new THREE.Vector3());
        camera.fov = view.fov;
        camera.near = view.near;
        camera.far = view.far;
        if (Array.isArray(view.userData.up)) camera.up.fromArray(view.userData.up).normalize();
        if (Array.isArray(view.userData.target)) controls.target.fromArray(view.userData.target);
        camera.updateProjectionMatrix();
      } else {
        const box = new THREE.Box3().setFromObject(gltf.scene);
        const centre = box.getCenter(new THREE.Vector3());
        const size = box.getSize(new THREE.Vector3()).length() || 1;
        camera.position.copy(centre).add(new THREE.Vector3(size, size, size).multiplyScalar(0.7));
        controls.target.copy(centre);
      }
      controls.update();

      const clip = gltf.animations[0];
      if (clip) {
        state.mixer = new THREE.AnimationMixer(gltf.scene);
        state.action = state.mixer.clipAction(clip);
        state.action.play();
        state.duration = clip.duration;
      }
      slider.max = String(state.duration);
      slider.disabled = state.duration === 0;
      playButton.disabled = state.duration === 0;
      setTime(0);
      setPlaying(state.duration > 0);
      render();
      state.ready = true;
      requestAnimationFrame(frame);
    },
    (error) => showError(`The scene cannot be shown: ${error.message || error}`),
  );
}

start();
