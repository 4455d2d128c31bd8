// The create/edit form of the provider's create-tunnel page. It runs inside
// the launcher's create-tunnel window and reaches the launcher only through
// its two script-message handlers: every call posts [method, argument?] and
// returns a promise of the launcher's reply.
"use strict";

const pageTypes = ["tcp", "udp", "http", "https", "stcp", "xtcp"];
const portTypes = new Set(["tcp", "udp", "etcp", "eudp"]);
const domainTypes = new Set(["http", "https"]);
// Reachable only from addresses the user has let in.
const authorisedTypes = new Set(["etcp", "eudp"]);
const maxNameLength = 32;

const $ = (id) => document.getElementById(id);

function bridge(handler, method, argument) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const target = handlers && handlers[handler];
    if (!target)
        return Promise.reject(new Error("此页面需要在 OrvaneFrp 启动器中打开"));
    return target.postMessage(argument === undefined ? [method] : [method, argument]);
}
const launcher = (method) => bridge("OrvaneLauncher", method);
const createTunnel = (method, argument) => bridge("CreateTunnel", method, argument);

function reason(error) {
    if (error instanceof Error)
        return error.message;
    return String(error);
}

function parseJson(text) {
    return text ? JSON.parse(text) : {};
}

// ---- Validation: the same rules the service applies, said before sending ----

function isPort(value) {
    return /^[0-9]{1,5}$/.test(value) && Number(value) >= 1 && Number(value) <= 65535;
}

function isIpv4(text) {
    return /^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$/.test(text);
}

function isIpv6(text) {
    if (!text.includes(":") || !/^[0-9a-fA-F:.]+$/.test(text))
        return false;
    try {
        new URL(`http://[${text}]/`);
        return true;
    } catch {
        return false;
    }
}

function isHostName(text) {
    return text.length <= 253
        && /^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$/.test(text);
}

function problems(values) {
    const found = {};
    const name = values.name.trim();
    if (!name)
        found.name = "请输入隧道名称";
    else if ([...values.name].length > maxNameLength)
        found.name = `隧道名称不能超过 ${maxNameLength} 个字符`;
    else if (/[\u0000-\u001f\u007f]/.test(values.name))
        found.name = "隧道名称包含无效字符";

    if (!values.node)
        found.node = "请选择节点";

    if (!values.localIp)
        found.localIp = "请输入本地地址";
    else if (!isIpv4(values.localIp) && !isIpv6(values.localIp) && !isHostName(values.localIp))
        found.localIp = "本地地址无效";

    if (!isPort(values.localPort))
        found.localPort = "本地端口必须在 1 到 65535 之间";

    if (portTypes.has(values.type) && !isPort(values.remote))
        found.remote = "远程端口必须在 1 到 65535 之间";
    else if (domainTypes.has(values.type) && !isHostName(values.remote))
        found.remote = values.remote ? "绑定域名无效" : "请输入绑定域名";
    return found;
}

// ---- The form ----

const state = {
    editing: null, // the Tunnel being edited, as the launcher sent it
    user: {},
    advanced: false,
    busy: false,
};

function showFieldErrors(found) {
    for (const field of document.querySelectorAll("[data-field]")) {
        const message = found[field.dataset.field] || "";
        field.classList.toggle("invalid", message !== "");
        const slot = field.querySelector(".field-error");
        if (slot)
            slot.textContent = message;
    }
}

function setStatus(text, isError) {
    $("status").textContent = text;
    $("status").classList.toggle("error", Boolean(isError));
}

function readForm() {
    const checked = document.querySelector('input[name="node"]:checked');
    return {
        name: $("name").value,
        type: $("type").value,
        node: checked ? Number(checked.value) : 0,
        localIp: $("localIp").value.trim(),
        localPort: $("localPort").value.trim(),
        remote: $("remote").value.trim(),
        note: $("note").value,
        extra: $("extra").value,
        enabled: $("enabled").checked,
    };
}

function followType() {
    const type = $("type").value;
    const domain = domainTypes.has(type);
    const needsRemote = portTypes.has(type) || domain;
    $("remote-field").hidden = !needsRemote;
    $("remote-label").textContent = domain ? "绑定域名" : "远程端口";
    $("remote").placeholder = domain ? "例如 blog.example.com" : "1 - 65535";
    $("remote").inputMode = domain ? "url" : "numeric";
}

function nodeUsable(node) {
    const level = (state.user.group && state.user.group.level) || 0;
    return !node.vip || level >= node.vip;
}

function showNodes(nodeList, selected) {
    const container = $("nodes");
    container.replaceChildren();
    const nodes = Object.values(nodeList.nodes || {}).sort((a, b) => (a.id || 0) - (b.id || 0));
    if (nodes.length === 0) {
        const empty = document.createElement("p");
        empty.className = "muted";
        empty.textContent = "没有可用的节点, 请在启动器的设置页刷新节点列表";
        container.append(empty);
        return;
    }
    for (const node of nodes) {
        const usable = nodeUsable(node);
        const label = document.createElement("label");
        label.className = usable ? "node" : "node unavailable";
        label.title = node.description || "";

        const radio = document.createElement("input");
        radio.type = "radio";
        radio.name = "node";
        radio.value = String(node.id || 0);
        radio.disabled = !usable;
        radio.checked = (node.id || 0) === selected;

        const text = document.createElement("span");
        const name = document.createElement("span");
        name.className = "name";
        name.textContent = node.name || `#${node.id || 0}`;
        text.append(name);
        if (node.flag) {
            const flag = document.createElement("span");
            flag.className = "badge flag";
            flag.textContent = `标记 ${node.flag}`;
            text.append(flag);
        }
        if (node.vip) {
            const vip = document.createElement("span");
            vip.className = "badge";
            vip.textContent = "VIP";
            vip.title = usable ? "VIP 节点" : "您的用户组无法使用此节点";
            text.append(vip);
        }
        const meta = document.createElement("div");
        meta.className = "meta";
        meta.textContent = [`#${node.id || 0}`, node.band].filter(Boolean).join(" · ");
        text.append(meta);

        label.append(radio, text);
        container.append(label);
    }
}

// A notice fits this page when one of its patterns is the page's path, or a
// prefix of it ending in "*"; a notice without patterns is for every page.
function noticeFits(notice) {
    const patterns = notice.match || [];
    if (patterns.length === 0)
        return true;
    const path = window.location.pathname;
    return patterns.some((pattern) =>
        pattern.endsWith("*") ? path.startsWith(pattern.slice(0, -1)) : path === pattern);
}

function showNotices(list) {
    const container = $("notices");
    container.replaceChildren();
    for (const notice of (list.notifications || []).filter(noticeFits)) {
        const box = document.createElement("div");
        box.className = `notice ${(notice.type || "info").replace(/[^a-z]/gi, "")}`;
        if (notice.title) {
            const title = document.createElement("strong");
            title.textContent = notice.title;
            box.append(title);
        }
        if (notice.content)
            box.append(document.createTextNode(notice.content));
        container.append(box);
    }
}

function fillForm(tunnel) {
    const type = (tunnel.type || "tcp").toLowerCase();
    if (!pageTypes.includes(type)) {
        // Keep a type this form does not offer rather than change it silently.
        const option = document.createElement("option");
        option.value = type;
        option.textContent = type.toUpperCase();
        $("type").append(option);
    }
    $("type").value = type;
    $("name").value = tunnel.name || "";
    $("localIp").value = tunnel.localIp || "";
    $("localPort").value = tunnel.localPort ? String(tunnel.localPort) : "";
    $("remote").value = tunnel.remote || "";
    $("note").value = tunnel.note || "";
    $("extra").value = tunnel.extra || "";
    $("enabled").checked = Boolean(tunnel.enabled);
}

function tunnelFrom(values) {
    // An edit starts from the tunnel as the launcher knows it, so fields this
    // form does not show go back unchanged.
    const tunnel = state.editing ? { ...state.editing } : {};
    tunnel.name = values.name.trim();
    tunnel.type = values.type;
    tunnel.node = values.node;
    tunnel.localIp = values.localIp;
    tunnel.localPort = Number(values.localPort);
    tunnel.remote = portTypes.has(values.type) || domainTypes.has(values.type) ? values.remote : "";
    tunnel.note = values.note;
    tunnel.enabled = values.enabled;
    if (state.advanced)
        tunnel.extra = values.extra;
    return tunnel;
}

function setBusy(busy) {
    state.busy = busy;
    for (const id of ["submit", "cancel", "auth-button"])
        $(id).disabled = busy;
}

async function submit(event) {
    event.preventDefault();
    if (state.busy)
        return;
    const values = readForm();
    const found = problems(values);
    showFieldErrors(found);
    if (Object.keys(found).length > 0) {
        setStatus("请修正标出的内容", true);
        return;
    }
    setBusy(true);
    setStatus(state.editing ? "正在保存..." : "正在创建...");
    try {
        // The launcher closes the window once the service has answered.
        await createTunnel(state.editing ? "EditTunnel" : "CreateTunnel", JSON.stringify(tunnelFrom(values)));
        setStatus(state.editing ? "已保存" : "已创建");
    } catch (error) {
        setStatus(reason(error), true);
        setBusy(false);
    }
}

async function authorise() {
    const ip = $("auth-ip").value.trim();
    const message = isIpv4(ip) || isIpv6(ip) ? "" : ip ? "IP 地址无效" : "请输入 IP 地址";
    showFieldErrors({ authIp: message });
    if (message)
        return;
    setBusy(true);
    $("auth-status").textContent = "正在授权...";
    try {
        await createTunnel("AuthTunnel", JSON.stringify({ id: state.editing.id || 0, ip }));
        $("auth-status").textContent = `已提交 ${ip} 的授权`;
    } catch (error) {
        $("auth-status").textContent = reason(error);
    } finally {
        setBusy(false);
    }
}

function showPageProblem(text) {
    $("page-problem").textContent = text;
    $("page-problem").hidden = false;
    $("submit").disabled = true;
}

async function start() {
    $("tunnel-form").addEventListener("submit", submit);
    $("type").addEventListener("change", () => {
        followType();
        showFieldErrors({});
    });
    $("cancel").addEventListener("click", () => {
        createTunnel("CloseWindow").catch((error) => setStatus(reason(error), true));
    });
    $("auth-button").addEventListener("click", authorise);
    followType();

    let editText, userText, nodesText, noticesText, advanced;
    try {
        [editText, userText, nodesText, noticesText, advanced] = await Promise.all([
            createTunnel("GetEditTunnel"),
            launcher("GetUser"),
            launcher("GetNodes"),
            launcher("GetNotifications"),
            launcher("GetAdvancedMode"),
        ]);
    } catch (error) {
        showPageProblem(reason(error));
        return;
    }

    try {
        state.editing = editText ? JSON.parse(editText) : null;
        state.user = parseJson(userText);
        state.advanced = advanced === true;
        showNotices(parseJson(noticesText));
        showNodes(parseJson(nodesText), state.editing ? state.editing.node || 0 : 0);
    } catch (error) {
        showPageProblem(`启动器返回的数据无法读取: ${reason(error)}`);
        return;
    }

    if (state.editing) {
        document.title = "编辑隧道";
        $("page-title").textContent = "编辑隧道";
        $("submit").textContent = "保存";
        $("enabled-label").textContent = "启用隧道";
        fillForm(state.editing);
        $("auth-section").hidden = !authorisedTypes.has((state.editing.type || "").toLowerCase());
    }
    followType();
    $("advanced-field").hidden = !state.advanced;

    if (state.user.status === "LoggedIn")
        $("account").textContent = `#${state.user.id || 0} ${state.user.name || ""}`;
    else
        showPageProblem("请先在启动器的设置页登录账户");
}

document.addEventListener("DOMContentLoaded", start);
