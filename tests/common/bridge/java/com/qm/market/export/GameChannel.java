// A stand-in for the Android host's bridge class, for the JNI channel's test: it records every call the library
// makes and answers through the library's native entry points when the test asks it to.
package com.qm.market.export;

import java.util.ArrayList;
import java.util.List;

public class GameChannel {
    private static final List<String> calls = new ArrayList<>();

    // --- Called by the library ---------------------------------------------------------------------------------
    public static void pay(String description) {
        if ("throw".equals(description)) {
            throw new IllegalStateException("host failure");
        }
        record("pay|" + description);
    }

    public static void Login(String channel) {
        record("Login|" + channel);
    }

    public static void Shared(String target, String content) {
        record("Shared|" + target + "|" + content);
    }

    public static void Sound(String key, String action, String extra) {
        record("Sound|" + key + "|" + action + "|" + extra);
    }

    public static String requestChannel(String module, String method, String parameters, String requestId) {
        record("requestChannel|" + module + "|" + method + "|" + parameters + "|" + requestId);
        if ("null".equals(method)) {
            return null;
        }
        return "answer:" + module + "/" + method + "/" + parameters;
    }

    // --- The library's entry points ----------------------------------------------------------------------------
    public static native void payCB(String key, boolean success, String data);
    public static native void LoginCB(String key, boolean success, String data);
    public static native void SharedCB(String key, boolean success, String data);
    public static native void SoundCB(String key, boolean success, String data);
    public static native void responseChannel(String requestId, String data);

    // --- Used by the test --------------------------------------------------------------------------------------
    public static synchronized String takeCalls() {
        String joined = String.join("\n", calls);
        calls.clear();
        return joined;
    }

    // Answers as the host does: kind is "pay", "Login", "Shared", "Sound" or "responseChannel".
    public static void answer(String kind, String key, boolean success, String data) {
        switch (kind) {
            case "pay": payCB(key, success, data); break;
            case "Login": LoginCB(key, success, data); break;
            case "Shared": SharedCB(key, success, data); break;
            case "Sound": SoundCB(key, success, data); break;
            case "responseChannel": responseChannel(key, data); break;
            default: throw new IllegalArgumentException(kind);
        }
    }

    // The same from a thread of the host's own (payment and login SDKs answer on their threads).
    public static void answerFromHostThread(String kind, String key, boolean success, String data)
            throws InterruptedException {
        Thread t = new Thread(() -> answer(kind, key, success, data));
        t.start();
        t.join();
    }

    private static synchronized void record(String call) {
        calls.add(call);
    }
}
